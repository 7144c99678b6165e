#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "project/model/project.h"
#include "project/sequences/transcript_rules.h"
#include "project/titles/title_text.h"
#include "project/undo/command.h"

// What a transcript clip's lines become outside the transcript: title clips on a video track,
// one per caption line, and a SubRip caption file.
namespace rhv::project::commands {

// A title clip per caption line of the transcript clip, timed as the line plays through the clip
// and widened out to whole frames, on the video track with the id (a new video track when there
// is none). On an existing track the titles overwrite the title clips under them; any other clip
// under a line refuses the edit. Titles follow the template's look unless the line's cue style
// names a caption preset. When the captions show this transcript they are switched off, since
// the titles now say the same.
std::unique_ptr<crl::Command<Project>> MakeTitlesFromTranscript(std::uint64_t sequenceId,
                                                                std::uint64_t transcriptClipId,
                                                                std::uint64_t destinationTrackId,
                                                                TitleText titleTemplate);

// The same inside the timeline window [windowStart, windowEnd), the titles enabled or not; only
// an enabled run switches the captions off. For use inside an edit: false, with the sequence
// as it was, when no title can be made.
bool MakeTitlesFromTranscriptRange(Project& project, Sequence& sequence,
                                   std::uint64_t transcriptClipId, std::uint64_t destinationTrackId,
                                   const TitleText& titleTemplate, std::int64_t windowStart,
                                   std::int64_t windowEnd, bool enabled);

// Writes the transcript clip's lines as a SubRip file at the path, in sequence time, laid out
// under the rules (the defaults for its words when none are given). Safe on a worker over a
// copy of the clip: the cancel flag is read and the progress counter stepped once per line, the
// line count written to `total` first. False with a sentence in `error` on failure or
// cancellation, the file then left as it was. Any of the out and shared values may be null.
bool WriteTranscriptFile(const Clip& clip, const std::filesystem::path& path, std::string* error,
                         const std::optional<TranscriptRules>& rules,
                         const std::shared_ptr<const std::atomic<bool>>& cancel,
                         const std::shared_ptr<std::atomic<std::int64_t>>& progress,
                         std::uint64_t* total);

}  // namespace rhv::project::commands
