#pragma once

#include <filesystem>
#include <string_view>

namespace crl::platform {

// Names made next to a target. Their formats are fixed: leftovers of interrupted writes are
// recognised by them, also when an earlier run of the program made them.

// The target's fixed temporary name in this process: ".tmp-" and the process token before the
// extension ("/p/a.json" -> "/p/a.tmp-0a1b2c3d.json"). Every call gives the same name, which
// other code relies on to find the file; empty for an empty target.
std::filesystem::path TemporarySiblingPath(const std::filesystem::path& target);

// A temporary name next to the target that no other write uses: ".tmp-", the process token and
// a per-process counter, all lower-case hexadecimal, before the extension
// ("/p/a.tmp-0a1b2c3d1f.json"). Two writes of one target, in one process or two, never share a
// temporary file. Empty for an empty target.
std::filesystem::path UniqueTemporarySiblingPath(const std::filesystem::path& target);

// A temporary name for restoring the target from a copy: the target's name followed by
// ".recovery-", the process token, a per-process counter in hexadecimal and ".tmp". Empty for
// an empty target.
std::filesystem::path UniqueRecoveryPath(const std::filesystem::path& target);

// True when `candidate` lies in the target's folder and is a temporary file of the target made
// by any process: named stem + ".tmp-" + one or more lower-case hexadecimal digits + extension,
// or the target's name + ".recovery-" + such digits + ".tmp" (a restore from a copy).
bool IsTemporarySiblingOf(const std::filesystem::path& candidate,
                          const std::filesystem::path& target);

// A new file name in the folder of `near`, made from user text without consulting the disk:
// the cleaned stem, "-", the process token, "-", a per-process counter and the extension. The
// name always fits the 255-byte limit of a file name.
std::filesystem::path MakeUniqueFileName(const std::filesystem::path& near,
                                         std::u16string_view stem, std::u16string_view extension);

}  // namespace crl::platform
