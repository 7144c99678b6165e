#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "project/records/caption_style.h"

namespace rhv::project {

// The built-in caption looks. A number outside the table behaves as Broadcast.
enum class CaptionStylePreset : std::int32_t {
  Broadcast = 0,
  OpenCaption = 1,
  Newsroom = 2,
  BoldSocial = 3,
  Minimal = 4,
  Spoken = 5,
  SpokenPop = 6,
  LinePulse = 7,
  UpperRun = 8,
  Clear = 9,
  QuietPanel = 10,
  Editorial = 11,
  Signal = 12,
  WordFocus = 13,
  SoftPulse = 14,
  InkLabel = 15,
  Studio = 16,
  VioletLine = 17,
  WordStep = 18,
  RunningLine = 19,
  WarmVoice = 20,
};

inline constexpr int kCaptionStylePresetCount = 21;

// One row of the preset table: a preset is its parent's complete record (or the caption base
// record when it has no parent) renamed, with its own changes applied on top.
struct CaptionStylePresetEntry {
  CaptionStylePreset preset;
  std::u16string_view name;
  std::u16string_view description;
  bool hasParent;
  CaptionStylePreset parent;
  void (*applyChanges)(CaptionStyle& style);  // null when the preset changes nothing
};

// Every preset, in value order.
std::span<const CaptionStylePresetEntry> CaptionStylePresetTable();

// The preset's complete record, marked built-in.
CaptionStyle MakeCaptionStylePreset(CaptionStylePreset preset);

// The Broadcast preset, built once on first use and shared by every thread afterwards.
const CaptionStyle& DefaultCaptionStyle();

std::u16string_view CaptionStylePresetName(CaptionStylePreset preset);
// Empty for a number outside the table.
std::u16string_view CaptionStylePresetDescription(CaptionStylePreset preset);

// Values below 2 become 2 and above 8 become 8.
int ClampCaptionWordCount(int words);

// Brings a style read from a file or produced by an edit into the range captions can show:
// the run length is clamped, and a marquee look is stopped because a caption line cannot
// scroll. A null style is ignored.
void NormalizeCaptionStyle(CaptionStyle* style);

// Whether the captions change while a line is shown; such captions survive into an exported
// file only when burned into the picture.
bool CaptionStyleIsAnimated(const CaptionStyle& style);

}  // namespace rhv::project
