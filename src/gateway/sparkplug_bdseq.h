// The Sparkplug birth/death sequence number of one edge node, kept in the
// gateway's state folder so that a restarted gateway goes on counting: a
// host tells a new connection's death certificate from an old one's by it.
#pragma once

#include <cstdint>
#include <string>

#include "gateway/gateway_log.h"

namespace torix::gateway {

class BdSeqStore {
 public:
  // `stateDir`/sparkplug-<group>-<node>.bdseq
  BdSeqStore(const std::string& stateDir, const std::string& group, const std::string& node,
             LogSink log);

  // The number for the next connection (0 … 255, then 0 again), kept before
  // it is used. A folder that cannot be written costs the count across
  // restarts, not the connection: the number still counts in memory.
  uint64_t Next();
  const std::string& Path() const { return path_; }

 private:
  bool Load(uint64_t* value);
  void Save(uint64_t value);

  std::string path_;
  LogSink log_;
  bool loaded_ = false;
  bool warned_ = false;
  uint64_t last_ = 255;  // the first connection ever gets 0
};

}  // namespace torix::gateway
