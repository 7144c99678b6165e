#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "project/model/project.h"

namespace rhv::project {

// The version of the document this editor writes, and the newest it opens.
inline constexpr std::int64_t kProjectDocumentVersion = 12;

// The whole project as the root object of a project file: the media list, the sequences, the
// graphic definitions that some graphic clip uses (a definition nothing uses is left out, so it
// is gone once the file is read back), the caption styles when there are any, and the bins.
// "editorBuild" names the build that wrote it when this build has a stamp.
crl::platform::Json WriteProjectDocument(const Project& project);

// What reading a document found besides the project. The counts and flags of repairs and
// upgrades stay 0 and false until a reader step sets them.
struct ProjectDocumentReadInfo {
  std::int32_t version = 0;
  std::string editorBuild;
  bool upgraded = false;
  bool upgradeStep8Changed = false;
  std::int32_t repairedClipCount = 0;
  std::int32_t unrepairedClipCount = 0;
};

// Reads a document root into a project whose path is `path`. The version gate comes first
// (versions 1 to 12 open; the version and the editor build are handed back before any record is
// read), then the records in the order media, graphic definitions, caption styles, sequences,
// bins, each raising the id counter to the ids it carries; every graphic clip must name a
// definition the document carries and match it, and the project must pass its consistency
// check. On success the project is replaced and not modified; on failure it is left as it was
// and `message` holds one sentence.
bool ReadProjectDocument(const crl::platform::Json& root, std::u16string_view path,
                         Project* project, std::string* message = nullptr,
                         ProjectDocumentReadInfo* info = nullptr);

}  // namespace rhv::project
