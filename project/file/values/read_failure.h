#pragma once

#include "platform/text/fail_with.h"

namespace rhv::project {

// Every reader of the project file ends a failed read with `return FailWith(message, "...");`.
using crl::platform::FailWith;

}  // namespace rhv::project
