#pragma once

#include <string>
#include <string_view>

#include "platform/json/json.h"

namespace rhv::project {

// The build stamp a project file carries in "editorBuild": YYYY-MM-DDTHH:MM:SS, the date and
// time this editor was compiled, so that opening a file can tell that a newer build wrote it.

// This build's stamp; empty when the compile date and time could not be read.
std::string EditorBuildStamp();

// The stamp of a compiler date "Mmm dd yyyy" and time "hh:mm:ss"; empty unless both read
// completely with an English month, day 1..31, year 1970..9999, hour 0..23, minute 0..59 and
// second 0..60. The day is not checked against the month.
std::string FormatBuildStamp(std::string_view date, std::string_view time);

// True when both are well-formed stamps and a is the later one.
bool IsNewerBuildStamp(std::string_view a, std::string_view b);

// The document's "editorBuild" when it is a string, else empty.
std::string ReadEditorBuild(const crl::platform::Json& root);

}  // namespace rhv::project
