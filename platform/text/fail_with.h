#pragma once

#include <string>
#include <string_view>

namespace crl::platform {

// How a check or reader that explains itself ends a failure: the sentence goes to the caller's
// message string when there is one, and the answer is false, so that it can write
// `return FailWith(message, "...");`.
inline bool FailWith(std::string* message, std::string_view text) {
  if (message != nullptr) message->assign(text);
  return false;
}

}  // namespace crl::platform
