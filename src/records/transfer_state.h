// Who owns the link, and what the running loop must do for others.
#pragma once

#include <bitset>
#include <cstddef>
#include <iterator>

namespace torix {

enum class TransferState {
  // No loop and no recording: a feature talks to the sensor itself.
  Idle,
  // A transfer loop or the recorder owns the link.
  Running,
  // The last loop ended on a dead link.
  LinkFailed,
  // The recorder took its sample count; it is idle again once it has ended.
  RecorderDone,
};

// What a feature asks the running loop to do between two of its frames, in
// the order the loop serves them: the set goes out before it is fetched
// back, and the calibration stop comes last because it ends the loop.
enum class PendingRequest {
  Send,
  Get,
  Teach,
  Reset,
  CalibStart,
  CalibSave,
  CalibStop,
};

inline constexpr PendingRequest kPendingRequestOrder[] = {
    PendingRequest::Send,       PendingRequest::Get,       PendingRequest::Teach,
    PendingRequest::Reset,      PendingRequest::CalibStart, PendingRequest::CalibSave,
    PendingRequest::CalibStop,
};

// A request missing from the list would never be served: the list is the
// whole enum, in its own order.
constexpr bool PendingRequestOrderComplete() {
  for (size_t i = 0; i < std::size(kPendingRequestOrder); ++i) {
    if (static_cast<size_t>(kPendingRequestOrder[i]) != i) return false;
  }
  return static_cast<size_t>(PendingRequest::CalibStop) + 1 == std::size(kPendingRequestOrder);
}
static_assert(PendingRequestOrderComplete());

// The raised requests. A request is raised once however often its button is
// pressed before the loop comes round to it.
class PendingRequests {
 public:
  void Raise(PendingRequest request) { raised_.set(Index(request)); }
  void Lower(PendingRequest request) { raised_.reset(Index(request)); }
  bool Raised(PendingRequest request) const { return raised_.test(Index(request)); }
  bool Any() const { return raised_.any(); }

 private:
  static constexpr size_t Index(PendingRequest request) { return static_cast<size_t>(request); }
  std::bitset<std::size(kPendingRequestOrder)> raised_;
};

struct TransferRecord {
  TransferState state = TransferState::Idle;
  PendingRequests pending;
  // A loop or the recorder lost the sensor: the next Run or Video opens the
  // link again with the settings it had and identifies the sensor first.
  bool linkLost = false;
};

// A running loop ends at its next check once the state is idle.
inline void StopTransfer(TransferRecord& t) { t.state = TransferState::Idle; }

}  // namespace torix
