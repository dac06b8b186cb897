// A sink that keeps the lines of the areas a test switches on, installed
// for the life of the object.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/area_log.h"

namespace torix::testing {

class CapturedAreaLog final : public AreaLogSink {
 public:
  explicit CapturedAreaLog(std::set<LogArea> on) : on_(std::move(on)) { outer_ = SetAreaLogSink(this); }
  ~CapturedAreaLog() override { SetAreaLogSink(outer_); }
  CapturedAreaLog(const CapturedAreaLog&) = delete;
  CapturedAreaLog& operator=(const CapturedAreaLog&) = delete;

  bool Enabled(LogArea area) const override { return on_.count(area) != 0; }
  void Write(LogArea area, std::string_view line) override {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(area, std::string(line));
  }

  // The lines of one area, oldest first.
  std::vector<std::string> Lines(LogArea area) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> lines;
    for (const auto& [a, line] : lines_) {
      if (a == area) lines.push_back(line);
    }
    return lines;
  }
  size_t Count() const {
    std::lock_guard lock(mutex_);
    return lines_.size();
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  std::set<LogArea> on_;
  AreaLogSink* outer_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<std::pair<LogArea, std::string>> lines_;
};

}  // namespace torix::testing
