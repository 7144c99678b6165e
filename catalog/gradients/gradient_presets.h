#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "project/records/gradient.h"

namespace rhv::project {

// A named gradient that can be copied into any gradient parameter.
struct GradientPreset {
  std::u16string name;  // never empty in a valid preset
  Gradient gradient;
  bool builtIn = false;  // false for presets read from a presets file
};

// A solid gradient of the first colour whose end (colour stop 2) has the second colour.
Gradient MakeDuotoneGradient(double red1, double green1, double blue1, double red2, double green2,
                             double blue2);
// The duotone of the two colours whose end (opacity stop 4) keeps 35 percent opacity.
Gradient MakeEdgeGradient(double red1, double green1, double blue1, double red2, double green2,
                          double blue2);

// The twelve presets the program brings, in menu order. Built on the first call (safe when
// several threads make it at once) and never changed afterwards, so any thread may read it.
const std::vector<GradientPreset>& BuiltinGradientPresets();

// How a reload of the presets file went.
struct GradientPresetLoad {
  // 0 nothing was read (no path, or neither the file nor its backup exists); 1 the file was
  // read; 2 the file was unusable and its backup was read; 3 neither could be used.
  std::int32_t status = 0;
  // Entries of the file's preset list that were left out.
  std::int32_t skipped = 0;
};

// Appends the presets of a presets document's "presets" array to `presets`, in file order, and
// answers how many entries were left out: those without a non-empty string "name", and those
// whose "gradient" the gradient reader refuses. A document without such an array adds nothing.
std::int32_t AppendGradientPresets(const crl::platform::Json& document,
                                   std::vector<GradientPreset>& presets);

// The presets of one presets file: a UTF-8 JSON object with "version" 1 and "presets", an array
// of {"name", "gradient"}. The built-in presets are never in it. Used by one thread at a time.
struct GradientPresetStore {
  explicit GradientPresetStore(std::filesystem::path presetsPath = {})
      : path(std::move(presetsPath)) {}

  // Empties `presets` first, whatever follows, then reads the file at `path`, falling back to
  // its ".bak" backup when the file is missing or unusable. An unusable file (a version other
  // than 1 among them) is kept beside itself with ".unreadable" appended.
  GradientPresetLoad Reload();

  std::filesystem::path path;  // may be empty: then only the built-in presets exist
  std::vector<GradientPreset> presets;
};

}  // namespace rhv::project
