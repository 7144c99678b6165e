#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "export/captions/caption_track.h"
#include "project/clips/transcript.h"
#include "project/model/project.h"
#include "project/undo/command.h"

// The transcript edits that a transcription result is made of, run one after another on a
// private copy of the project: a recognized transcript written onto the transcribed clip's
// transcript clip, and a subtitle cue list imported as a new transcript clip.
namespace rhv::project::commands::transcription_detail {

// The transcript clip of an audio clip: a transcript clip grouped with it that carries its
// non-zero link group id. 0 when there is none.
std::uint64_t TranscriptClipOf(const Sequence& sequence, std::uint64_t clipId);

// Writes the transcript (word times made monotonic, not marked as edited by the user) onto the
// audio clip's transcript clip, or onto a new transcript clip on a new transcript track linked
// to it, and makes its language the sequence's transcript language. Nothing to change when the
// transcript clip already holds exactly that unedited transcript in that language.
std::unique_ptr<crl::Command<Project>> WriteRecognizedTranscript(std::uint64_t sequenceId,
                                                                 std::uint64_t audioClipId,
                                                                 Transcript transcript);

// A transcript clip named `name` over the cues, floored and rounded out to whole frames, on the
// transcript track (a new one when no track has the id). Cues with a negative start or an end
// before their start say nothing usable and are left out; refused when none remain, when the
// span is taken on the track, or when it cannot be placed.
std::unique_ptr<crl::Command<Project>> ImportTranscriptCues(std::uint64_t sequenceId,
                                                            std::uint64_t trackId,
                                                            std::u16string name,
                                                            exporting::CaptionTrack cues);

}  // namespace rhv::project::commands::transcription_detail
