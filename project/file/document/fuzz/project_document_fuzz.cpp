// Reads arbitrary bytes as a project document of any version, through its upgrades and clip
// repairs. A document that reads must write out and read back to the same text with nothing
// left to upgrade or repair, and a refusal must leave the project it was to fill untouched.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "project/file/document/project_document.h"
#include "project/model/project.h"

namespace {

using crl::platform::Json;
using rhv::project::Project;

constexpr char16_t kPath[] = u"/nonexistent/fuzz/Film.rhvproj";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Json root;
  if (!Json::Parse(std::string_view(reinterpret_cast<const char*>(data), size), &root)) return 0;
  Project project;
  const Project untouched = project;
  std::string message;
  rhv::project::ProjectDocumentReadInfo info;
  if (!rhv::project::ReadProjectDocument(root, kPath, &project, &message, &info)) {
    if (message.empty() || !project.SharesDataWith(untouched)) std::abort();
    return 0;
  }
  // The first read settles what the disk decides about media; from then on every byte stays.
  const std::string written = rhv::project::WriteProjectDocument(project).Dump();
  if (info.repairedClipCount < info.unrepairedClipCount + info.droppedClipCount ||
      info.unrepairedClipCount < 0 || info.droppedClipCount < 0)
    std::abort();
  Json again;
  Project back;
  rhv::project::ProjectDocumentReadInfo reread;
  if (!Json::Parse(written, &again) ||
      !rhv::project::ReadProjectDocument(again, kPath, &back, &message, &reread))
    std::abort();
  if (reread.upgraded || reread.repairedClipCount != 0) std::abort();
  if (rhv::project::WriteProjectDocument(back).Dump() != written) std::abort();
  return 0;
}
