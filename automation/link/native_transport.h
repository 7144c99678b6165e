#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "automation/link/link_config.h"

namespace crl::link::detail {

enum class ReadStatus : int {
  Data = 0,    // bytes were placed in the output (there may be none)
  Idle = 1,    // nothing arrived within the time-out, or the stop flag was set
  Closed = 2,  // the peer has gone, nothing is open, or no output was given
  Failed = 3,  // any other failure; the reason is in the error text when one was given
};

// Reads take at most this many bytes per call; writes go out in pieces of at most kWriteChunk.
inline constexpr std::size_t kReadChunk = 4096;
inline constexpr std::size_t kWriteChunk = 65536;
// No wait of a transport lasts longer than this before the stop flag is looked at again.
inline constexpr int kWaitSliceMs = 50;

// The byte channel under an endpoint, so that the endpoint's logic does not depend on the
// system. Only the endpoint's own thread calls it; `stop` is the endpoint's stop flag, written by
// other threads and only read here. A stop request is never an error: Open and Write answer
// false and Read Idle, without an error text.
class NativeTransport {
 public:
  virtual ~NativeTransport() = default;
  // Closes what was open, then opens as listener or client; true when a peer is connected.
  virtual bool Open(const LinkEndpointConfig& config, const std::atomic<bool>& stop,
                    std::string* error) = 0;
  // At most kReadChunk bytes, waiting up to max(timeoutMs, 1) milliseconds.
  virtual ReadStatus Read(std::string* out, int timeoutMs, const std::atomic<bool>& stop,
                          std::string* error) = 0;
  // True only when every byte was written. A peer that went away gives false without a text.
  virtual bool Write(std::string_view bytes, const std::atomic<bool>& stop, std::string* error) = 0;
  // Closing a closed transport does nothing.
  virtual void Close() = 0;
  // The socket path computed by the last Open (empty before the first).
  virtual std::string Name() const = 0;
};

// A fresh, closed transport: a Unix stream socket in the per-user runtime folder.
std::unique_ptr<NativeTransport> CreateNativeTransport();

// "<call> failed with system error <n> (<system text>)".
std::string SystemErrorText(std::string_view call, int error);

}  // namespace crl::link::detail
