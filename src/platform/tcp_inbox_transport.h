// What the platforms' TCP conversations share: the events a conversation
// reports, and the inbox that keeps what arrives until the link reads it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/transport.h"
#include "protocol/frame.h"

namespace torix {

enum class TcpEvent { Connect, Disconnect, DataReady };
using TcpCallback = std::function<int(unsigned handle, TcpEvent event)>;

// A TCP conversation as a Transport. Its data-ready event takes what came
// into the inbox; the peer's close ends it and runs the closed handler.
// The platform says how to read, write and close the conversation itself.
class TcpInboxTransport : public Transport {
 public:
  TcpInboxTransport(double replyWaitS, std::function<void()> onClosed)
      : replyWaitS_(replyWaitS), onClosed_(std::move(onClosed)) {}

  bool IsOpen() const override { return !ended_; }
  bool Dropped() const override { return ended_; }
  void Close() override;
  void Discard() override { held_ = 0; }
  void DiscardInput() override { held_ = 0; }
  void DiscardOutput() override {}
  size_t PendingOutput() override { return 0; }
  void Write(const uint8_t* data, size_t count) override { WriteToPeer(data, count); }
  size_t BytesAvailable() override { return held_; }
  int TakeLineStatus() override { return 0; }
  size_t Read(uint8_t* dest, size_t count) override;
  double ReplyWaitS() const override { return replyWaitS_; }

  // The conversation's client callback: data-ready takes what came, a
  // disconnect drops the link.
  int OnTcpEvent(unsigned handle, TcpEvent event);
  TcpCallback Callback() {
    return [this](unsigned handle, TcpEvent event) { return OnTcpEvent(handle, event); };
  }

 protected:
  // Takes up to `room` bytes that arrived on the conversation: the count, or
  // a negative tcp_error.
  virtual int ReadFromPeer(unsigned handle, uint8_t* dest, size_t room) = 0;
  virtual void WriteToPeer(const uint8_t* data, size_t count) = 0;
  // Ends the conversation from our side: no closed handler runs.
  virtual void CloseConversation() = 0;

 private:
  double replyWaitS_;
  std::function<void()> onClosed_;
  std::array<uint8_t, kFrameBufferSize> inbox_{};
  size_t held_ = 0;
  bool ended_ = false;
};

}  // namespace torix
