#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "catalog/clip_params/param_ids.h"
#include "project/animation/uv_transform.h"
#include "project/commands/common/mergeable_edit.h"
#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project {

// Moves the pivot of a clip whose motion is still the identity for the sequence frame to the
// centre of the clip's own picture (the media's frame, a nested sequence's frame, else the
// sequence's), dropping the pivot's keys. Sound and transcript clips keep theirs. True when it
// moved the pivot.
bool CenterAnchorOnPicture(const Project& project, const Sequence& sequence, Clip& clip);

}  // namespace rhv::project

namespace rhv::project::commands {

// Any of the UV mapping values to write; an absent one stays as it is.
struct UvTransformEdit {
  std::optional<bool> enabled;
  std::optional<EdgeMode> wrap;
  std::optional<double> offsetU;
  std::optional<double> offsetV;
  std::optional<double> velocityU;
  std::optional<double> velocityV;
  std::optional<double> tileU;
  std::optional<double> tileV;
  std::optional<double> rotation;
};

// Writes the value into the clip's parameter at the sequence time: an unkeyed parameter takes it
// as its constant, a keyed one gets or updates a key there. Refused for a clip on a locked track
// or gone, a parameter the clip's kind lacks, and a value that is not finite. Edits of one clip,
// parameter and time in a row merge into one step. Labelled "Set " and the parameter's name.
std::unique_ptr<crl::Command<Project>> SetParameter(std::uint64_t sequenceId, std::uint64_t clipId,
                                                    ParamId param, double value, std::int64_t time);

// Puts the parameter of the clips back to the value of a new clip, without keys. Refused for
// volume and pan, which a new clip does not have. No command for no clips; labelled "Reset " and
// the parameter's name.
std::unique_ptr<crl::Command<Project>> ResetParameter(std::uint64_t sequenceId,
                                                      std::vector<std::uint64_t> clipIds,
                                                      ParamId param);

// Writes the present UV values into every clip of the list at the sequence time. Refused for a
// value that is not finite. No command for no clips or no value; labelled "Set UV Transform".
std::unique_ptr<crl::Command<Project>> SetUvTransform(std::uint64_t sequenceId,
                                                      std::vector<std::uint64_t> clipIds,
                                                      UvTransformEdit edit, std::int64_t time);

}  // namespace rhv::project::commands

namespace rhv::project::command_detail {

// A parameter write that scopes its changed range to its clip and folds the next write of the
// same clip, parameter and time.
class ParameterEdit : public ClipValueEdit {
 public:
  ParameterEdit(std::u16string label, std::uint64_t sequenceId, std::uint64_t clipId, ParamId param,
                std::int64_t time, Mutator mutator);
};

}  // namespace rhv::project::command_detail
