#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "project/clips/clip.h"
#include "project/clips/transcript.h"
#include "project/file/effects/mask_encoding.h"
#include "project/model/project.h"

namespace rhv::project {

// One clip of a track in the project file. The reader builds the clip from a default clip and
// hands it over only when every member is valid; every id it accepts is noted in the project
// (the clip's, its effects', masks', contours' and points', references', link and group ids), so
// that ids issued after the load never collide with ids read. `budget` is the document's budget
// of decoded mask data (a budget of the clip's own when null).
crl::platform::Json WriteClip(const Clip& clip);
bool ReadClip(const crl::platform::Json& value, Clip* out, Project* project,
              std::string* message = nullptr, MaskDataBudget* budget = nullptr);

// "video", "audio", "title", "nested", "adjustment", "transcript", "graphic", "blank",
// "visualization", "backdrop", "particle", "caption"; "video" for a number outside 0..11.
std::string_view ClipKindKey(ClipKind kind);
// Exact, case-sensitive; false leaves `out` alone.
bool ParseClipKind(std::string_view text, ClipKind* out);

// The transcript a transcript clip carries under "transcript": its words in file order with
// their times made monotonic, the cue breaks as stored, and the cue style overrides that set
// something, sorted stably by their source start.
crl::platform::Json WriteTranscript(const Transcript& transcript);
bool ReadTranscript(const crl::platform::Json& value, Transcript* out,
                    std::string* message = nullptr);
// The file names of a transcript's origin, a cue's preset and a cue's alignment; "manual" and
// "inherit" for values outside the tables.
std::string_view TranscriptOriginKey(TranscriptOrigin origin);
std::string_view CuePresetKey(std::uint8_t preset);
std::string_view CueAlignKey(std::uint8_t align);

// Sets the gain of one audio channel of a clip, keeping the list canonical: no more than 64
// channels, gains 0..1, and no trailing entry of 1 (a channel without an entry has gain 1).
// False, changing nothing, for channel 64 or more, a gain that is not finite, or a gain equal to
// the channel's present one.
bool SetChannelLevel(ClipAudio& audio, std::size_t channel, double gain);

}  // namespace rhv::project
