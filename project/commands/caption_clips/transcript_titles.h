#pragma once

#include <cstdint>
#include <optional>

#include "platform/time/rational.h"
#include "project/model/project.h"
#include "project/titles/title_text.h"

// The title clips that stand in for a transcript clip's caption lines inside a window of the
// timeline; the caption clip conversion replaces a caption clip by them.
namespace rhv::project::commands::caption_detail {

// The tick rounded up to the next frame boundary of the rate; unchanged on a boundary. Nothing
// when the rate has no frame grid or the boundary lies beyond the 64-bit range.
std::optional<std::int64_t> CeilToFrame(std::int64_t tick, crl::Rational rate);

// One title clip per caption line of the transcript clip (under the reading rules in force for
// it) that shows within [windowStart, windowEnd), each snapped out to whole frames and kept in the
// window, placed on the destination track: an unlocked video track, where it overwrites title
// clips only, or a new video track when the sequence has no track of that id. With `enabled` set
// the titles show, and the sequence's caption display stops drawing the same transcript. False,
// with the document to be restored by the caller, when no title can be made.
bool MakeTitlesFromTranscriptRange(Project& project, Sequence& sequence,
                                   std::uint64_t transcriptClipId, std::uint64_t destinationTrackId,
                                   const TitleText& titleTemplate, std::int64_t windowStart,
                                   std::int64_t windowEnd, bool enabled);

// Switches the caption display off when it draws the transcript track that holds the clip: the
// titles or caption clip made from that transcript would show it twice. Source and style stay.
void HideCaptionsShowing(Sequence& sequence, std::uint64_t transcriptClipId);

}  // namespace rhv::project::commands::caption_detail
