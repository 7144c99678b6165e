#pragma once

#include <cstdint>
#include <string>

namespace rhv::project {

// What a project file looked like when it was last read or written. Saving compares it with the
// file on disk so that it never overwrites changes someone else made.
struct ProjectFileFingerprint {
  std::u16string path;     // canonical, not case-folded
  std::int64_t size = 0;   // bytes
  std::uint64_t hash = 0;  // 64-bit FNV-1a of the bytes
  bool valid = false;      // describes bytes actually read or written

  friend bool operator==(const ProjectFileFingerprint&, const ProjectFileFingerprint&) = default;
};

}  // namespace rhv::project
