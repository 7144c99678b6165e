#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"
#include "project/file/storage/project_file_access.h"
#include "project/model/project.h"

namespace rhv::project {

// One recovery copy as its header describes it.
struct RecoveryCopySummary {
  std::u16string recoveryPath;
  std::u16string sourcePath;  // the project file it belongs to; empty for a never-saved project
  std::u16string projectName;
  std::int64_t savedAtUtcMilliseconds = 0;
  std::int64_t documentRevision = 0;
  // The hash of the document the copy holds (DocumentContentHash); 0 when the header has none.
  std::uint64_t contentHash = 0;
};

// A hash of what a document holds, whoever wrote it: the compact text of the root without the
// recovery header and the writing build's stamp. A saved project file and a recovery copy of the
// same state give the same hash.
std::uint64_t DocumentContentHash(const crl::platform::Json& root);

// The document of a recovery copy: the project document with its "recovery" header (version 1,
// the project's path as the source, the time, the revision and the document's content hash).
crl::platform::Json MakeRecoveryDocument(const Project& project,
                                         std::int64_t savedAtUtcMilliseconds,
                                         std::int64_t documentRevision);

// Reads a recovery copy into a project whose path is the copy's source. The project is modified
// and carries the fingerprint of the source file as it is now, so that a later save over it
// still notices outside changes. `report` (when given) receives the build that wrote the copy
// and the copy's path; its other fields are left alone. On failure nothing is changed.
bool ReadRecoveryCopy(std::u16string_view path, Project* project,
                      RecoveryCopySummary* summary = nullptr, std::string* message = nullptr,
                      ProjectLoadReport* report = nullptr);

// The stem of a recovery copy's file name made from a project name: letters, digits, spaces,
// "-" and "_" stay, every other UTF-16 unit becomes "_", trailing spaces go, and nothing left
// gives "Untitled Project". The stem is cut at a character boundary where it would make the
// longest copy name pass the 255 bytes a file name may have.
std::u16string SanitizeProjectFileName(std::u16string_view name);

// The path of a new recovery copy in the folder: stem, "-", the time, "-r", the revision and
// ".rhvproj", with "-1" to "-999" before the extension where the plain name is taken, and
// "-overflow" when all of those are.
std::u16string RecoveryCopyPath(std::u16string_view folder, std::u16string_view projectName,
                                std::int64_t savedAtUtcMilliseconds,
                                std::uint64_t documentRevision);

// Writes a recovery copy of the project at this moment into the folder (made when missing) as
// one whole file. `summary` describes the copy written.
bool SaveRecoveryCopy(const Project& project, std::u16string_view folder,
                      std::uint64_t documentRevision, RecoveryCopySummary* summary = nullptr,
                      std::string* message = nullptr);

// Deletes a recovery copy with its ".bak" and the temporaries of interrupted writes of it.
// Errors are ignored.
void RemoveRecoveryCopy(std::u16string_view path);

// Scans the recovery folder and answers the copies kept, newest first. Files that are not valid
// copies are left alone. Copies are judged per source project: a copy that its saved project
// file has overtaken goes, except the newest copy of a source, which goes only when its content
// hash proves that the saved file holds what it holds; beyond that at most `keep` copies of each
// source are kept, and the newest copy of a source is never deleted to make the count. A missing
// folder gives an empty list and no message.
std::vector<RecoveryCopySummary> ListRecoveryCopies(std::u16string_view folder, std::size_t keep,
                                                    std::string* message = nullptr);

}  // namespace rhv::project
