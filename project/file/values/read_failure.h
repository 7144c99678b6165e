#pragma once

#include <string>
#include <string_view>

namespace rhv::project {

// How every reader of the project file ends a failed read: the sentence goes to the caller's
// message string when there is one, and the answer is false, so a reader can write
// `return FailWith(message, "...");`.
inline bool FailWith(std::string* message, std::string_view text) {
  if (message != nullptr) message->assign(text);
  return false;
}

}  // namespace rhv::project
