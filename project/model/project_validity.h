#pragma once

#include "project/model/project.h"

namespace rhv::project {

// What the document reader, saving and the recovery copies report when Project::IsValid fails.
// The check itself gives only a bool: callers word the failure.
inline constexpr char kProjectInvariantsMessage[] = "The project violates model invariants.";

}  // namespace rhv::project
