#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/json/json.h"
#include "project/model/project.h"

namespace rhv::project {

// Reads a record id. A negative value fails with "A <what> has a negative id, which is not an
// id.", one above 2^48 with "A <what> has an id outside the range a project can hold."; an
// absent id reads as 0, which each caller accepts or refuses itself. On failure `id` is left as
// it was.
bool ReadProjectId(const crl::platform::Json& value, std::string_view what, std::uint64_t* id,
                   std::string* message = nullptr);

// The ids of one scope of a document being read (the masks, contours and points of a clip).
// Each id noted raises the project's id counter to it, so that ids issued after the load never
// collide with ids read; the answer says whether the scope had not seen the id before.
class NoteUniqueId {
 public:
  explicit NoteUniqueId(Project* project) : project_(project) {}
  bool operator()(std::uint64_t id);

 private:
  Project* project_;
  std::unordered_set<std::uint64_t> seen_;
};

// The largest magnitude of a title animation time: 100 days of ticks.
inline constexpr std::int64_t kMaxTitleAnimationTime = 2194698240000000000;

// Reads a title animation time (the fallback when absent); beyond ±100 days it fails with "A
// title animation <what> is outside the range a project can hold." and leaves `out` alone.
bool ReadTitleAnimationTime(const crl::platform::Json& value, std::string_view what,
                            std::int64_t* out, std::string* message, std::int64_t fallback);

}  // namespace rhv::project
