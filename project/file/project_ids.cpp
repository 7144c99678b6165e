#include "project/file/project_ids.h"

#include <string>

#include "project/file/values/read_failure.h"

namespace rhv::project {

bool ReadProjectId(const crl::platform::Json& value, std::string_view what, std::uint64_t* id,
                   std::string* message) {
  if (value.IntOr(0) < 0) {
    return FailWith(message, "A " + std::string(what) + " has a negative id, which is not an id.");
  }
  const std::uint64_t read = value.UnsignedOr(0);
  if (read > kMaxProjectId) {
    return FailWith(message,
                    "A " + std::string(what) + " has an id outside the range a project can hold.");
  }
  if (id != nullptr) *id = read;
  return true;
}

bool NoteUniqueId::operator()(std::uint64_t id) {
  if (project_ != nullptr) project_->AdoptId(id);
  return seen_.insert(id).second;
}

bool ReadTitleAnimationTime(const crl::platform::Json& value, std::string_view what,
                            std::int64_t* out, std::string* message, std::int64_t fallback) {
  const std::int64_t time = value.IntOr(fallback);
  if (time > kMaxTitleAnimationTime || time < -kMaxTitleAnimationTime) {
    return FailWith(message, "A title animation " + std::string(what) +
                                 " is outside the range a project can hold.");
  }
  if (out != nullptr) *out = time;
  return true;
}

}  // namespace rhv::project
