// What each area of the core is doing, one line per event, for a service
// engineer who switches an area on. The core has no Qt: it writes through
// one process-wide sink that the Qt adapter maps onto logging categories
// (torix.identify, torix.loop, ...) and tests replace with their own. With
// no sink, or with the area switched off, a line costs one load and one
// test: nothing after TORIX_LOG(...) is evaluated.
//
//   TORIX_LOG(Identify) << "refused: " << id.firmwareType;
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace torix {

enum class LogArea : uint8_t { Link, Identify, Loop, Params, Calib, Recorder };
inline constexpr size_t kLogAreaCount = 6;

// "torix.identify" and so on: the category names the rules switch.
const char* LogAreaName(LogArea area);

class AreaLogSink {
 public:
  virtual ~AreaLogSink() = default;
  // Asked before each line is built; must be cheap and thread-safe.
  virtual bool Enabled(LogArea area) const = 0;
  virtual void Write(LogArea area, std::string_view line) = 0;
};

// Installed once, before sessions start; the sink must outlive every
// session. nullptr silences every area. Returns the sink it replaced.
AreaLogSink* SetAreaLogSink(AreaLogSink* sink);
bool AreaLogEnabled(LogArea area);

// Names whose lines these are, for this thread while it lives: a process
// that serves several sensors starts each line with the sensor's name.
class AreaLogContext {
 public:
  explicit AreaLogContext(std::string who);
  AreaLogContext(const AreaLogContext&) = delete;
  AreaLogContext& operator=(const AreaLogContext&) = delete;
  ~AreaLogContext();

 private:
  std::string who_;
  const std::string* outer_;
};

// One line, written to the sink when it goes out of scope.
class AreaLogLine {
 public:
  explicit AreaLogLine(LogArea area);
  AreaLogLine(const AreaLogLine&) = delete;
  AreaLogLine& operator=(const AreaLogLine&) = delete;
  ~AreaLogLine();

  AreaLogLine& operator<<(std::string_view text) {
    line_ += text;
    return *this;
  }
  AreaLogLine& operator<<(const char* text) { return *this << std::string_view(text); }
  AreaLogLine& operator<<(const std::string& text) { return *this << std::string_view(text); }
  AreaLogLine& operator<<(char c) {
    line_ += c;
    return *this;
  }
  AreaLogLine& operator<<(bool value) { return *this << (value ? "yes" : "no"); }
  // Numbers in the C locale whatever the program's locale is.
  template <typename T>
    requires(std::integral<T> || std::floating_point<T>)
  AreaLogLine& operator<<(T value) {
    char digits[32];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    if (error == std::errc()) line_.append(digits, end);
    return *this;
  }

 private:
  LogArea area_;
  std::string line_;
};

}  // namespace torix

// A for that runs once when the area is on: the line is built and written
// inside, and an `else` after the macro still binds to the caller's if.
#define TORIX_LOG(area)                                                               \
  for (bool torixLogOn = ::torix::AreaLogEnabled(::torix::LogArea::area); torixLogOn; \
       torixLogOn = false)                                                            \
  ::torix::AreaLogLine(::torix::LogArea::area)
