#pragma once

#include <cstdint>
#include <string>

#include "platform/colors/color.h"
#include "project/titles/title_text.h"

namespace rhv::project {

enum class CaptionAnchor : std::int32_t {
  Bottom = 0,
  Top = 1,
  LowerThird = 2,
  Custom = 3,  // placed at customX, customY
};

// How many words a caption shows at once.
enum class CaptionWindow : std::int32_t { Line = 0, Word = 1, Run = 2 };

enum class CaptionCasing : std::int32_t {
  AsWritten = 0,
  Uppercase = 1,
  TitleCase = 2,
  Lowercase = 3,
};

// Where the caption box sits in the frame, as fractions of the frame.
struct CaptionPlacement {
  CaptionAnchor anchor = CaptionAnchor::Bottom;
  double marginFraction = 0.1;
  // Negative: not set, and the side margins follow marginFraction.
  double sideMarginFraction = -1.0;
  double widthFraction = 0.0;
  double heightFraction = 0.12;
  double customX = 0.0;
  double customY = 0.0;
};

// Karaoke-style highlighting of the word being spoken.
struct CaptionHighlight {
  bool enabled = false;
  crl::Color spokenFill{53.0f / 255.0f, 212.0f / 255.0f, 1.0f, 1.0f};
  crl::Color saidFill{1.0f, 1.0f, 1.0f, 1.0f};
  double comingOpacity = 1.0;         // 0 to 1, words still to come
  double spokenScale = 1.0;           // 0.01 to 10
  std::int64_t attack = 21168000000;  // ticks (1/12 second), not negative

  // Every field, floats compared as floats.
  friend bool operator==(const CaptionHighlight&, const CaptionHighlight&) = default;
};

struct CaptionStyle {
  std::uint64_t id = 0;  // never 0 in a file
  std::u16string name;
  // Marks a built-in preset; not carried by the file, cleared when the style joins a project.
  bool builtIn = false;
  TitleText look;
  double fontSizeFraction = 0.042;  // of the frame height
  double opacity = 100.0;           // percent
  CaptionPlacement placement;
  CaptionHighlight highlight;
  CaptionWindow window = CaptionWindow::Line;
  std::int32_t runWords = 4;  // words per run, 2 to 8
  CaptionCasing textCase = CaptionCasing::AsWritten;
};

}  // namespace rhv::project
