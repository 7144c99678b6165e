#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "graphics/fonts/font_tables.h"
#include "project/records/graphic_definition.h"

namespace rhv::project {

// What one carried font's installed file says about itself, kept per address for the process.
struct GraphicFontFileInfo {
  std::filesystem::path path;  // empty when the asset is not a carried font
  bool present = false;
  std::u16string family;
  FontCharacterMap characterMap;
  std::string error;  // why the file cannot be used, without a final period; empty when usable
  std::int64_t engineGeneration = 0;  // the registry generation engineLoaded was found at
  bool engineLoaded = false;
};

struct GraphicFontAvailability {
  bool available = false;
  bool builtIn = false;  // the asset names a carried font file
  std::string message;   // UTF-8, empty when available
};

// Serialises every use of the file cache and its entries; always taken before the interface's
// font registry lock.
std::mutex& GraphicFontCheckLock();

// The installed file of a "bundled://fonts/" address, or empty.
std::filesystem::path ResolveBuiltInFontPath(std::string_view assetPath);
// The cache entry of the asset's address, inspected on the first request: a file found in the
// shipped folder whose digest differs from the asset's is written again from the carried bytes
// before it is read. The caller holds GraphicFontCheckLock.
GraphicFontFileInfo& InspectBuiltInFontFile(const GraphicFontAsset& asset);

// Hands the carried fonts' files to the text engine, once per process.
void RegisterBuiltInGraphicFonts();
void EnsureGraphicFontsRegistered();

// "<family>, the face <package> is designed in, <reason>", its first byte upper-cased.
std::string DescribeGraphicFontProblem(const GraphicDefinition& definition,
                                       const GraphicFontAsset& asset, std::string_view reason);
// Whether the asset can be drawn at all: compiled into the program, a carried file that the
// text engine loaded, or an unknown source.
GraphicFontAvailability CheckGraphicFontAsset(const GraphicDefinition& definition,
                                              const GraphicFontAsset& asset);
// Whether the font has a glyph for every code point of the text (tab, line feed and carriage
// return aside): the carried file's character map, or the text engine for other fonts.
bool CheckGraphicFontCoverage(const GraphicDefinition& definition, const GraphicFontAsset& asset,
                              std::u16string_view text, std::string* error);

// The text engine's answer for a family it knows (registered or carried): every code point
// of the text has a glyph in its regular upright face. On false `missing` holds the first code
// point without one, or 0 when the family cannot be found.
bool FamilyCoversText(std::u16string_view family, std::u16string_view text,
                      std::uint32_t& missing);

}  // namespace rhv::project
