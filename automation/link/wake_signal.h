#pragma once

#include "platform/files/posix_file.h"

namespace crl::link {

// Tells the endpoint's thread, waiting for the peer's bytes, that its owner has queued something
// or wants it to stop, so that it does not sleep out its read time-out first. Any thread may
// notify; the waiting thread watches the descriptor and consumes what it sees.
class WakeSignal {
 public:
  WakeSignal();

  void Notify() const;
  // Clears the signal, so that a later wait sleeps again.
  void Consume() const;
  // Readable while notified; -1 when the system gave no descriptor, and waits then simply run to
  // their time-outs.
  int Descriptor() const { return fd_.get(); }

 private:
  platform::UniqueFd fd_;
};

}  // namespace crl::link
