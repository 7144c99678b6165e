#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/named_lock.h"
#include "project/model/project.h"
#include "project/model/project_file_fingerprint.h"

namespace rhv::project {

// The largest project file read. A document's value takes several times its text in memory, and
// a ten-thousand-clip project is a few tens of megabytes, so anything larger is refused unread.
inline constexpr std::uint64_t kMaxProjectFileBytes = std::uint64_t{512} << 20;

// The form in which project paths are compared and locks are named: existing leading folders
// resolved by the file system and the rest made lexically normal; the absolute normal form when
// that fails. Linux names differ by letter case, so the normalised form keeps it.
std::u16string CanonicalFilePath(std::u16string_view path);
std::u16string NormalizedProjectPath(std::u16string_view path);

// The identity of a project file's bytes: canonical path, size and 64-bit FNV-1a hash.
ProjectFileFingerprint MakeFileFingerprint(std::u16string_view path, std::string_view bytes);
// The fingerprint of the file as it is now; the empty one when it cannot be read.
ProjectFileFingerprint ReadFileFingerprint(std::u16string_view path);
// Both valid, same normalised path, size and hash.
bool SameFileFingerprint(const ProjectFileFingerprint& a, const ProjectFileFingerprint& b);

// True for a file that an interrupted atomic write left beside its target: the target's stem,
// ".tmp-", lower-case hexadecimal digits and the target's extension, in the target's folder.
// The target need not exist.
bool IsAtomicWriteTemporary(std::u16string_view path);

// Held while a save writes a project file, so that two editors never write one file at once.
// A holder that dies, even by SIGKILL, releases it. `created` is false when no lock could be set
// up at all (no usable runtime folder); the save then goes on unlocked. A lock that exists but
// is not obtained within the wait leaves `owned` false.
//
// Every project's lock is one byte, keyed by the hash NameFor ends with, of the one lock file of
// kSaveLockName: lock files are never deleted, and a file for each project ever saved would pile
// up in the runtime folder (a small memory file system) for the whole session.
class ProjectSaveLock {
 public:
  static constexpr std::u16string_view kSaveLockName = u"Local\\Reelhaven.ProjectSave";

  explicit ProjectSaveLock(std::u16string_view projectPath,
                           std::chrono::milliseconds wait = std::chrono::milliseconds(5000));

  bool created() const { return created_; }
  bool owned() const { return lock_.IsHeld(); }

  // The lock's name: "Local\Reelhaven.ProjectSave." and the lock's key, the FNV-1a hash of the
  // normalised path, in lower-case hexadecimal without leading zeros.
  static std::u16string NameFor(std::u16string_view projectPath);

 private:
  bool created_ = false;
  crl::platform::NamedLock lock_;
};

// What opening a project file (or a recovery copy) found.
struct ProjectLoadReport {
  bool upgradeStep8Changed = false;
  bool usedBackup = false;
  std::u16string readPath;
  std::string primaryError;
  std::int32_t repairedClipCount = 0;
  std::int32_t version = 0;
  bool upgraded = false;
  // Clips shortened to fit before the next clip, where their corrected length would not.
  std::int32_t unrepairedClipCount = 0;
  std::string editorBuild;
  bool newerBuild = false;
  // Clips that had no room at all before the next clip and were taken off their track.
  std::int32_t droppedClipCount = 0;
};

// The whole file, for reading while other programs may have it open; false when it cannot be
// opened or read, or is larger than any project file this editor reads.
bool ReadWholeFile(std::u16string_view path, std::string* bytes);

// Writes the project to `path` as one whole replacement of the file, the previous content kept
// as its ".bak". The save holds the file's save lock, and while it does removes the temporary
// files that killed saves of the file and of its backup left behind; it refuses to overwrite a file
// that someone else changed since this project last read or wrote it (a save to another path, or
// over a missing file, is never refused for that). On success the project takes the path, the
// file's stem as its name and the fingerprint of the bytes written, and is no longer modified;
// when the file had no backup yet, one is made, and a failure to make it is only a warning. On
// failure the project is left as it was.
bool SaveProjectToPath(Project& project, std::u16string_view path, std::string* message = nullptr,
                       std::string* warning = nullptr);

// Reads a project file into a project: the bytes, the document and its fingerprint. `version`
// receives the declared version as soon as it is known, also when the read then fails.
bool LoadProjectFile(std::u16string_view path, Project* project, std::string* message,
                     ProjectLoadReport* report);

// Opens a project file, falling back to its ".bak" copy when the file itself does not read. A
// file written by a newer version is never replaced by its backup: the refusal stands, so that
// a later save cannot put older content over the newer file. A project read from the backup
// keeps the path given, carries the fingerprint of the file now at that path and is modified;
// a project that the reader repaired or upgraded is modified too. On failure the project is left
// as it was.
bool OpenProjectFile(std::u16string_view path, Project* project,
                     ProjectLoadReport* report = nullptr, std::string* message = nullptr);

}  // namespace rhv::project
