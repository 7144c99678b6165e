#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "export/captions/caption_track.h"

namespace rhv::exporting {

// What a successful read passed over: cue blocks that could not be read, and the 1-based line
// of the first line of the first of them (0 when none was skipped).
struct SubRipReadStats {
  int32_t skippedCues = 0;
  int32_t firstSkippedLine = 0;

  friend bool operator==(const SubRipReadStats&, const SubRipReadStats&) = default;
};

// Reads a SubRip file of 1 byte to 16 MiB. On failure returns false, leaves `out` unchanged and
// puts a sentence for the user into `error`. `error` and `stats` may be null.
bool ReadSubRipFile(const std::filesystem::path& path, CaptionTrack* out, std::string* error,
                    SubRipReadStats* stats);

// The parser behind ReadSubRipFile. Accepts UTF-8 with or without a byte order mark and UTF-16
// in either byte order with or without one, CR LF or LF, cues with or without an index line and
// a missing blank line between cues (a line of digits followed by a readable timing line starts
// a new cue). Unreadable blocks are skipped and counted; it fails only when no cue is left.
// `stats` is zeroed first.
bool ParseSubRip(std::string_view bytes, CaptionTrack* out, std::string* error,
                 SubRipReadStats* stats);

// The extension from the file name's last dot, lower-cased, is ".vtt".
bool HasWebVttExtension(const std::filesystem::path& path);

// The path with its extension replaced by ".srt" (added when it has none).
std::filesystem::path SubRipSidecarPath(const std::filesystem::path& path);

// Writes the cues of `track` that intersect [rangeStart, rangeEnd), shifted to start at 0, as a
// SubRip file beside `exportPath` (SubRipSidecarPath). The previous file stays as it was on any
// failure. `error` may be null.
bool WriteCaptionSidecar(const std::filesystem::path& exportPath, const CaptionTrack& track,
                         int64_t rangeStart, int64_t rangeEnd, std::string* error);

// The bytes of a SubRip file of `cues` as given (no clipping or sorting): UTF-8 without a byte
// order mark, CR LF line ends, cues numbered from 1. A cue without printable lines is left out
// and takes no number. Empty when no cue was written.
std::string SubRipFileText(const std::vector<CaptionCue>& cues);

// The user-facing sentence for a result code of the atomic file replacement; empty for 0.
std::string SubRipInstallError(int code);

// UTF-16 bytes (byte order from the byte order mark, else guessed from where the zero bytes
// are) as UTF-8. A final odd byte is dropped; unpaired surrogates become U+FFFD.
std::string Utf16BytesToUtf8(std::string_view bytes);

// Replaces every unpaired surrogate by U+FFFD; the unit after a lone high surrogate is kept and
// read normally.
void ReplaceUnpairedSurrogates(std::u16string& text);

}  // namespace rhv::exporting
