// The byte stream the link exchanges its frames over, whatever carries it.
// The link asks only these questions; what a serial port or a TCP
// conversation does differently lives behind them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace torix {

class Transport {
 public:
  virtual ~Transport() = default;

  // The port is open / the conversation stands.
  virtual bool IsOpen() const = 0;
  // The other side ended the link (a closed TCP conversation); a serial line
  // is never ended from the far side.
  virtual bool Dropped() const = 0;
  virtual void Close() = 0;

  // Forgets what an earlier exchange left behind, in and out.
  virtual void Discard() = 0;
  // Forgets what has been received and not read.
  virtual void DiscardInput() = 0;
  // Writes a whole frame; a link that is not open takes it silently.
  virtual void Write(const uint8_t* data, size_t count) = 0;
  // Bytes received and not read yet.
  virtual size_t BytesAvailable() = 0;
  // Error bits of the line gathered since the last call (com_status), 0
  // when there is no line to have them.
  virtual int TakeLineStatus() = 0;
  // Moves up to `count` received bytes to `dest`; returns how many.
  virtual size_t Read(uint8_t* dest, size_t count) = 0;
  // One pass of a wait: runs what is pending (user interface, incoming
  // bytes) and sleeps at most `maxBlockS` when nothing is.
  virtual void WaitForInput(double maxBlockS) = 0;

  // How long a reply may take to come in full.
  virtual double ReplyWaitS() const = 0;
};

}  // namespace torix
