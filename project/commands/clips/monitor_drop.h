#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "project/model/project.h"
#include "project/undo/command.h"

// The program monitor's edits: the media shown in the monitor put into the sequence at the
// playhead, its picture and sound linked.
namespace rhv::project::commands {

inline constexpr std::int64_t kUnsetSourcePoint = std::numeric_limits<std::int64_t>::min();

struct ProgramDropRequest {
  std::vector<std::uint64_t> mediaIds;  // the first that exists is used
  // kUnsetSourcePoint: the start, or the end, of the media.
  std::int64_t sourceIn = kUnsetSourcePoint;
  std::int64_t sourceOut = kUnsetSourcePoint;
  bool videoOnly = false;
  bool audioOnly = false;
  std::int64_t time = 0;  // the playhead
  std::vector<std::uint64_t> selectedClipIds;
};

enum class ProgramDropMode : std::int32_t {
  InsertBefore = 0,  // insert at the start of the clip under the playhead
  Insert = 1,
  InsertAfter = 2,  // insert at the end of the clip under the playhead
  Overlay = 3,      // on the first track with room
  Replace = 4,      // over the selected or playhead clips, keeping their length
  Overwrite = 5,    // and any other value
};

// The drop on the first targeted unlocked track of each kind the media has and the request
// wants. No command without media ids or with both video only and audio only set. Labelled by
// the mode: "Insert Before", "Insert", "Insert After", "Overlay", "Replace", "Overwrite".
std::unique_ptr<crl::Command<Project>> ProgramMonitorDrop(std::uint64_t sequenceId,
                                                          ProgramDropRequest request,
                                                          ProgramDropMode mode);

}  // namespace rhv::project::commands
