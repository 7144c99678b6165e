#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "graphics/catalogs/graphic_sound_catalog.h"

namespace rhv::project {

// Whether a catalogue sound's file is on disk, before anything plays or places it.
struct GraphicSoundCheck {
  bool installed = false;
  std::filesystem::path path;  // empty unless installed
  std::string message;         // for the user, empty when installed
};

// The carried file of a "bundled://sounds/" address (17 bytes or more); empty for any other.
// The path may name a file that does not exist.
std::filesystem::path ResolveBuiltInSoundPath(std::string_view assetPath);

// `owner` names who plays the sound (a package, a panel, the sound itself): it appears in the
// sentence that says the package animates without it.
GraphicSoundCheck CheckGraphicSound(std::u16string_view owner, const GraphicSoundInfo& info);

}  // namespace rhv::project

namespace rhv::project {

// Hands every catalogue sound whose file is installed to the edit commands' sound table (the
// sounds moves, transitions and graphics place as clips), with its file, length and accent.
// The program calls it once at start; false when the table refused them (already registered).
bool RegisterInstalledGraphicSounds();

}  // namespace rhv::project
