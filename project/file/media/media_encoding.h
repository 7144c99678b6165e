#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "project/clips/media_item.h"
#include "project/model/project.h"

namespace rhv::project {

// One media item of the project file. The writer also stores the item's path relative to the
// project's folder, so that a project moved together with its media finds them again. The reader
// checks the item, finds a moved file (ResolveMediaPath) and decides whether the item is online;
// on success the project's id counter is raised to the item's id. On failure the item and the
// counter are left as they were.
crl::platform::Json WriteMediaItem(const MediaItem& item, std::u16string_view projectPath);
bool ReadMediaItem(const crl::platform::Json& value, MediaItem* out, Project* project,
                   std::string* message = nullptr);

// The "interpretation" member; every member always written. The reader reads only what is there
// and leaves the rest at the defaults (rates 0/1, names "source", stream -1).
void WriteMediaInterpretation(crl::platform::Json& item, const MediaInterpretation& interpretation);
MediaInterpretation ReadMediaInterpretation(const crl::platform::Json& item);

// The five colour members named prefix + "Matrix", "Range", "Transfer", "Primaries" and
// "BitDepth" (0 written as 8). The reader accepts the further spellings of the colour tags; an
// unknown name leaves a value as it was, and the bit depth is clamped to 1..16.
void WriteColorInfo(crl::platform::Json& item, std::string_view prefix, const ColorInfo& color);
void ReadColorInfo(const crl::platform::Json& item, std::string_view prefix, ColorInfo* color);

// The four-row tables of "fieldOrder" and "alphaMode" ("source", then the table's own names).
std::string_view FindEnumName(FieldOrder value);
std::string_view FindEnumName(AlphaMode value);
FieldOrder ParseEnumName(std::string_view name, FieldOrder fallback);
AlphaMode ParseEnumName(std::string_view name, AlphaMode fallback);

// "notRequested", "queued", "ready", "failed"; "notRequested" for any other value.
std::string_view OptimizedMediaStateName(OptimizedMediaState state);

// Whether the extension, in any letter case, is one of a still picture's.
bool IsStillImagePath(std::u16string_view path);

// The file to use for an item as read: its path, else its relative path from the project's folder,
// else a file of its name beside the project or in the usual media folders beside the project or
// its parent folder. Empty when none exists.
std::filesystem::path ResolveMediaPath(const MediaItem& item, std::u16string_view projectPath);

}  // namespace rhv::project
