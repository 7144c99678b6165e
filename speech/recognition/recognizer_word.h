#pragma once

#include <string>

namespace rhv::media {

// One recognised entry. The whisper recognizer gives one per segment of its transcript, which
// may hold several words timed as a whole, so it always marks the times as interpolated.
struct RecognizerWord {
  double start = 0.0;  // seconds from the start of the recognised file
  double end = 0.0;    // never before start
  std::u16string text;  // trimmed, never empty
  float confidence = 1.0f;
  bool timeInterpolated = false;

  friend bool operator==(const RecognizerWord&, const RecognizerWord&) = default;
};

}  // namespace rhv::media
