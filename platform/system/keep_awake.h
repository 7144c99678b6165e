#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system/power_request_backend.h"

namespace crl::platform {

// The reason the system is given when the owner gives none.
inline constexpr std::u16string_view kDefaultKeepAwakeReason = u"Corlane background processing";

// Holds the machine awake (not the display) while long work runs. Each object owns its own
// request; requests are independent of each other. Not synchronised: the owner switches it from
// one thread at a time. The request is made through the backend installed when it is switched
// on, and released through that same backend.
class KeepAwakeRequest {
 public:
  // An empty reason is replaced by kDefaultKeepAwakeReason. A new request is not active.
  explicit KeepAwakeRequest(std::u16string reason = {});
  // Releases the request when it is active.
  ~KeepAwakeRequest();
  KeepAwakeRequest(const KeepAwakeRequest&) = delete;
  KeepAwakeRequest& operator=(const KeepAwakeRequest&) = delete;

  // Switching to the current state does nothing and succeeds. Switching on fails when the system
  // refuses; the request then stays released and may be asked again. Switching off returns
  // whether the system reported the release as done; the request is released either way.
  bool SetActive(bool on);
  // Changes the reason the request reports. An empty reason, or the current one, changes nothing
  // and succeeds. An active request is released and made again so that the system sees the new
  // reason; the result is whether both steps succeeded.
  bool SetReason(std::u16string reason);

  const std::u16string& Reason() const { return reason_; }
  bool IsActive() const { return active_; }

 private:
  std::u16string reason_;
  std::shared_ptr<PowerRequestBackend> backend_;  // the one that granted handle_
  std::optional<PowerRequestHandle> handle_;
  bool active_ = false;
};

}  // namespace crl::platform
