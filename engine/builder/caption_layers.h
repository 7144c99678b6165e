#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/builder/plan_builder.h"
#include "engine/plans/program_frame_plan.h"
#include "project/clips/clip.h"
#include "project/model/project.h"
#include "project/records/caption_style.h"
#include "project/records/caption_word_timing.h"
#include "project/sequences/sequence.h"
#include "project/sequences/transcript_rules.h"
#include "project/titles/title_text.h"
#include "project/transcripts/transcript_lines.h"

// Captions in the program picture: the caption a transcript clip shows at a moment, and the
// plan content the sequence's captions, caption clips and Captions effects make of it.
namespace rhv::engine {

// The clip id that caption layers carry: no clip of a document ever has it.
inline constexpr std::uint64_t kCaptionLayerClipId = static_cast<std::uint64_t>(-9);

// One caption as it shows at a moment.
struct CaptionFrame {
  rhv::project::TitleText text;  // the caption laid out as a title
  std::int64_t cueStart = 0;
  std::int64_t cueDuration = 0;
  double opacity = 100.0;  // percent
  std::optional<rhv::project::CaptionWordTiming> words;
  std::uint8_t present = 0;
};

// The caption of the transcript clip at `time` in a frame of width × height. Without lines or
// rules given, the rules in force for the clip's transcript apply and the lines come from this
// thread's line cache. Cue style overrides restyle their cue only when asked to.
CaptionFrame BuildCaptionFrame(const rhv::project::Sequence& sequence,
                               const rhv::project::Clip& transcriptClip,
                               const rhv::project::CaptionStyle& style, std::int64_t time,
                               std::int32_t width, std::int32_t height,
                               const rhv::project::TranscriptLayout* lines,
                               const std::optional<rhv::project::TranscriptRules>& rules,
                               bool useCueStyleOverrides);

// The transcript laid out in lines under the rules. Consecutive frames split the same
// transcript, so each thread keeps its last few splits (at most 4, about 16 MiB in all).
std::shared_ptr<const rhv::project::TranscriptLayout> CachedTranscriptLines(
    const rhv::project::Transcript& transcript, const rhv::project::TranscriptRules& rules);

// What this thread's line cache holds, for tests.
struct TranscriptLineCacheState {
  std::size_t entries = 0;
  std::uint64_t bytes = 0;
};
TranscriptLineCacheState CurrentTranscriptLineCache();
// The estimate the cache counts a split by.
std::uint64_t EstimateTranscriptLinesBytes(const rhv::project::Transcript& transcript,
                                           const rhv::project::TranscriptLayout& lines);

// The sequence's own caption at `time`, appended above every other layer; nothing without a
// caption there or for a frame without a size.
void AddSequenceCaptionLayer(ProgramFramePlan& plan, const rhv::project::Project& project,
                             const rhv::project::Sequence& sequence, std::int64_t time);

// A caption layer for a text that comes from no transcript.
ProgramLayer MakeCaptionLayer(const rhv::project::CaptionStyle& style, std::u16string text,
                              std::int64_t start, std::int64_t duration, std::int32_t width,
                              std::int32_t height);

// A caption clip's layer, built from the clip: false when it shows nothing now (its transcript
// clip is gone, disabled or on a disabled track, or no caption shows).
bool FillCaptionClipLayer(const PlanBuildContext& context, std::int64_t time, ProgramLayer& layer);

// The captions that the clip's enabled Captions effects burn onto its layer at the plan's time,
// one overlay per effect (without text when it shows nothing).
void AddCaptionOverlays(const PlanBuildContext& context, const rhv::project::Clip& clip,
                        ProgramLayer& layer);

}  // namespace rhv::engine
