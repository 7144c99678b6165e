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
  // An upgrade step of an older version changed the document.
  bool upgraded = false;
  // The step from version 8 took the sounds out of graphic packages.
  bool upgradeStep8Changed = false;
  // Clips whose rate, length or fades the timing repair changed (dropped clips included).
  std::int32_t repairedClipCount = 0;
  // Clips whose corrected length would have run into the next clip and that were shortened to
  // the longest length that fits instead.
  std::int32_t unrepairedClipCount = 0;
  // Clips with no room left at all before the next clip, taken off their track.
  std::int32_t droppedClipCount = 0;
};

// The upgrade of documents of version 8 and older, whose graphic packages carried their own
// sounds: every sound cue and sound parameter of the definitions goes with its bindings, the
// audio clips that graphic clips placed for those sounds leave their tracks (and their groups
// are pruned), and graphic clips lose their sound overrides. True when anything changed.
bool RemoveLegacyGraphicSound(Project& project);

// Makes every clip play as stored: a negative rate becomes a positive one with the direction in
// the reverse flag, and a stored length that the source range and rate do not give is
// corrected. A corrected length that would run into the next clip is fitted into the room
// instead (the clip keeps its start and loses material at its tail), and a clip with no room for
// even its shortest length is taken off the track, so that the result is always a document
// whose clips do not overlap. Fades are kept within the clip. Answers the repaired count.
std::int32_t RepairClipTimings(Project& project, std::int32_t* trimmedCount = nullptr,
                               std::int32_t* droppedCount = nullptr);

// Reads a document root into a project whose path is `path`. The version gate comes first
// (versions 1 to 12 open; the version and the editor build are handed back before any record is
// read), then the records in the order media, graphic definitions, caption styles, sequences,
// bins, each raising the id counter to the ids it carries. Older documents are upgraded step by
// step and every document has its clip timings repaired (both reported in `info`, also when a
// later check fails); then every graphic clip must name a
// definition the document carries and match it, and the project must pass its consistency
// check. On success the project is replaced and not modified; on failure it is left as it was
// and `message` holds one sentence.
bool ReadProjectDocument(const crl::platform::Json& root, std::u16string_view path,
                         Project* project, std::string* message = nullptr,
                         ProjectDocumentReadInfo* info = nullptr);

}  // namespace rhv::project
