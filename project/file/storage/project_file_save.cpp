#include <filesystem>
#include <string>
#include <system_error>

#include "platform/files/file_checks.h"
#include "platform/files/file_replacement.h"
#include "platform/files/paths.h"
#include "platform/text/fail_with.h"
#include "platform/text/text_conversion.h"
#include "project/file/document/project_document.h"
#include "project/file/storage/project_file_access.h"
#include "project/model/project_validity.h"

namespace rhv::project {

using crl::platform::FailWith;

namespace {

namespace fs = std::filesystem;

// Whether the file at the path changed since the project last read or wrote it. Only a save
// over the project's own file can overwrite someone else's change; a file that is gone or
// cannot be read holds nothing to lose.
bool ChangedOnDisk(const Project& project, std::u16string_view path) {
  const ProjectFileFingerprint& known = project->diskFingerprint;
  if (!known.valid || NormalizedProjectPath(known.path) != NormalizedProjectPath(path))
    return false;
  const ProjectFileFingerprint now = ReadFileFingerprint(path);
  return now.valid && !SameFileFingerprint(now, known);
}

// The first save of a file leaves a backup identical to it, so that the file has one from the
// start. Anything at the backup name that is not a regular file is replaced, never written
// through.
bool EnsureBackup(const fs::path& file) {
  const fs::path backup = crl::platform::BackupPathOf(file);
  std::error_code error;
  if (fs::symlink_status(backup, error).type() == fs::file_type::regular && !error) return true;
  return crl::platform::ReplaceFileWithCopy(file, backup);
}

}  // namespace

bool SaveProjectToPath(Project& project, std::u16string_view path, std::string* message,
                       std::string* warning) {
  if (warning != nullptr) warning->clear();
  if (path.empty()) return FailWith(message, "A project path is required.");
  if (!project.IsValid()) return FailWith(message, kProjectInvariantsMessage);
  // Held until the function returns, on every path.
  const ProjectSaveLock lock(path);
  if (lock.created() && !lock.owned())
    return FailWith(message, "Another RHV instance is saving this project. Try again.");
  if (ChangedOnDisk(project, path))
    return FailWith(message,
                    "The project file changed on disk since it was opened or last saved. Use Save "
                    "As... to preserve both versions.");

  const fs::path file(crl::platform::NarrowText(path));
  // Each save writes temporaries of its own, so those a killed save left would never be reused
  // and pile up beside the file. Only a save holding the lock may take them: without it, another
  // editor's save could be writing them right now.
  if (lock.owned()) {
    crl::platform::RemoveStaleTemporaries(file);
    crl::platform::RemoveStaleTemporaries(crl::platform::BackupPathOf(file));
  }
  const std::u16string name = crl::platform::WidenText(file.stem().string());
  Project saved = project;
  saved.SetPath(std::u16string(path));
  saved.SetName(name);
  const std::string text = WriteProjectDocument(saved).Dump();
  if (!crl::platform::WriteFileWithBackup(file, text))
    return FailWith(message, "The project file could not be written.");

  project.SetPath(std::u16string(path));
  project.SetName(name);
  project.SetDiskFingerprint(MakeFileFingerprint(path, text));
  project.SetModified(false);
  if (message != nullptr) message->clear();
  if (!EnsureBackup(file) && warning != nullptr)
    *warning = "Saved, but no recovery backup could be written.";
  return true;
}

}  // namespace rhv::project
