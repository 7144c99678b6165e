#pragma once

#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "project/animation/motion.h"
#include "project/animation/uv_transform.h"

namespace rhv::project {

// A clip's transform in the project file. The writer leaves out what a default motion has
// ("positionSpatial" without keys, an aspect of exactly 1, mode none, filter auto, a background
// without alpha, an identity "uv"); the reader starts from the default motion and replaces the
// output whole, or fails with one sentence and leaves it as it was.
crl::platform::Json WriteMotion(const Motion& motion);
bool ReadMotion(const crl::platform::Json& value, Motion* out, std::string* message = nullptr);

// "enabled", "wrap" and the seven curves, always all nine.
crl::platform::Json WriteUvTransform(const UvTransform& uv);
// Each curve only when present; "wrap" other than "mirror", "edge" or "transparent" is repeat.
bool ReadUvTransform(const crl::platform::Json& value, UvTransform* out,
                     std::string* message = nullptr);

// "stretch", "aspectFit", "aspectFill", else "none"; "smooth", "sharp", else "auto".
std::string_view ScaleModeName(ScaleMode mode);
std::string_view ScaleFilterName(ScaleFilter filter);

}  // namespace rhv::project
