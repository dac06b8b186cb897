// What the gateway keeps between its runs, in its state folder (STATE DIR):
// per sensor the last `seq` handed out and the disk queue. One gateway
// process owns a folder at a time (a lock held while it runs).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "gateway/gateway_log.h"

namespace torix::gateway {

// Numbers every frame of one sensor name, across reloads and restarts. The
// file holds a number no frame has passed yet, written ahead a block at a
// time, so a crash skips at most a block (and `run` says it restarted) but
// never hands out a number twice; a clean end writes the exact last one.
class SequenceCounter {
 public:
  static constexpr uint64_t kBlock = 4096;

  uint64_t Next() {
    if (++last_ > reserved_ && !path_.empty()) Reserve(last_ + kBlock - 1);
    return last_;
  }
  uint64_t Last() const { return last_; }

 private:
  friend class SequenceStore;
  void Reserve(uint64_t upTo);

  uint64_t last_ = 0;
  uint64_t reserved_ = 0;
  std::string path_;  // empty: kept in memory only
  std::string name_;
  LogSink log_;
  bool warned_ = false;
};

class SequenceStore {
 public:
  // `folder` empty: nothing kept on disk.
  SequenceStore(std::string folder, LogSink log) : folder_(std::move(folder)), log_(std::move(log)) {}
  ~SequenceStore() { Flush(); }
  SequenceStore(const SequenceStore&) = delete;
  SequenceStore& operator=(const SequenceStore&) = delete;

  // The counter of a sensor name; the same one for as long as the store lives.
  SequenceCounter& Of(const std::string& sensorFolder, const std::string& name);
  // The exact last numbers, for a clean end.
  void Flush();

 private:
  std::string folder_;
  LogSink log_;
  std::map<std::string, SequenceCounter> counters_;
};

class StateFolder {
 public:
  // Creates the folder when missing and takes its lock. Nothing, with the
  // reason, when it cannot be used or another gateway holds it.
  static std::unique_ptr<StateFolder> Open(const std::string& dir, std::string* error);
  ~StateFolder();
  StateFolder(const StateFolder&) = delete;
  StateFolder& operator=(const StateFolder&) = delete;

  const std::string& Dir() const { return dir_; }
  // "<dir>/sensor-<name>": the prefix keeps a name such as ".." inside.
  std::string SensorDir(const std::string& name) const { return dir_ + "/sensor-" + name; }

 private:
  StateFolder(std::string dir, int lock) : dir_(std::move(dir)), lock_(lock) {}
  std::string dir_;
  int lock_;
};

}  // namespace torix::gateway
