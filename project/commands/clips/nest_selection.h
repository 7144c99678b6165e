#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project::commands {

// Moves the clips into a new sequence of the given name, keeping their offsets from the
// earliest and their track rows, with the transitions that lie wholly within them, and puts one
// nested clip in their place (with a linked audio clip when the new sequence has sound). The new
// sequence takes the source's frame and sound settings and is filed in the source's bin.
// Refused when a clip is missing or on a locked track, or a captions effect reads a transcript
// that does not go along whole. No command for a blank name, sequence id 0, no clips, or an id
// that is 0 or repeated. "Nest Clips".
std::unique_ptr<crl::Command<Project>> CreateNestedSequence(std::uint64_t sequenceId,
                                                            std::vector<std::uint64_t> clipIds,
                                                            std::u16string name);

}  // namespace rhv::project::commands
