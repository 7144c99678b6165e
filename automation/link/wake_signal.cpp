#include "automation/link/wake_signal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace crl::link {

WakeSignal::WakeSignal() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void WakeSignal::Notify() const {
  if (!fd_.valid()) return;
  const std::uint64_t one = 1;
  // A full counter is still readable, which is all a notification needs.
  [[maybe_unused]] const ssize_t written = write(fd_.get(), &one, sizeof one);
}

void WakeSignal::Consume() const {
  if (!fd_.valid()) return;
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t taken = read(fd_.get(), &count, sizeof count);
}

}  // namespace crl::link
