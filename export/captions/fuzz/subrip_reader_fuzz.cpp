// Reads arbitrary bytes as a SubRip file. A successful read must give a well-formed track, and
// writing it and reading the result back must give the same cues (texts in the normalised form
// the writer produces) with nothing skipped; writing that again must give the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "export/captions/caption_text.h"
#include "export/captions/subrip_file.h"
#include "platform/text/text_conversion.h"

namespace {

using rhv::exporting::CaptionCue;
using rhv::exporting::CaptionTrack;

void Check(bool condition) {
  if (!condition) std::abort();
}

// A cue's text as reading the written lines gives it.
std::u16string WrittenText(const CaptionCue& cue) {
  std::u16string text;
  for (const std::string& line :
       rhv::exporting::CaptionTextLines(cue.text, rhv::exporting::CaptionEscape::SubRip)) {
    if (!text.empty()) text.push_back(u'\n');
    text += rhv::exporting::DecodeCaptionLine(line);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CaptionTrack track;
  std::string error;
  rhv::exporting::SubRipReadStats stats;
  if (!rhv::exporting::ParseSubRip(bytes, &track, &error, &stats)) {
    Check(!error.empty() && track.cues.empty());
    return 0;
  }
  Check(!track.cues.empty() && stats.skippedCues >= 0);
  Check((stats.skippedCues == 0) == (stats.firstSkippedLine == 0));
  for (std::size_t i = 0; i < track.cues.size(); ++i) {
    Check(track.cues[i].start >= 0 && track.cues[i].start < track.cues[i].end);
    Check(i == 0 || track.cues[i - 1].start <= track.cues[i].start);
  }

  const std::string written = rhv::exporting::SubRipFileText(track.cues);
  CaptionTrack again;
  rhv::exporting::SubRipReadStats againStats;
  Check(rhv::exporting::ParseSubRip(written, &again, nullptr, &againStats));
  Check(againStats == rhv::exporting::SubRipReadStats{});
  Check(again.cues.size() == track.cues.size());
  for (std::size_t i = 0; i < track.cues.size(); ++i) {
    Check(again.cues[i].start == track.cues[i].start && again.cues[i].end == track.cues[i].end);
    Check(again.cues[i].text == WrittenText(track.cues[i]));
  }
  Check(rhv::exporting::SubRipFileText(again.cues) == written);
  return 0;
}
