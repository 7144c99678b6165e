#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/time/rational.h"
#include "project/model/project.h"
#include "project/undo/command.h"

// Markers are notes on a sequence's timeline, kept sorted by time and on the frame grid. Legacy
// beat markers may be deleted and cleared but never moved or edited: beats now live on the
// media items. None of these edits changes what plays.
namespace rhv::project::commands {

// The start of the frame that holds the time; 0 when the rate has no frame grid.
std::int64_t AlignMarkerTime(std::int64_t time, crl::Rational rate);
// Whole frames of the span: 0 for no span, and at least one frame for any positive span.
std::int64_t AlignMarkerDuration(std::int64_t duration, crl::Rational rate);

// One marker where it falls (a negative time keeps its negative frame). Refused on a negative
// span or when a marker of the same kind already sits on that frame. An id of 0, or one that a
// marker of the project already holds, is replaced by a fresh one.
std::unique_ptr<crl::Command<Project>> AddMarker(std::uint64_t sequenceId, Marker marker);
// A batch, negative times taken to 0; markers landing on a frame their kind already holds are
// passed over. With replaceBeats the beat markers present go first.
std::unique_ptr<crl::Command<Project>> AddMarkers(std::uint64_t sequenceId,
                                                  std::vector<Marker> markers, bool replaceBeats);
// Every marker, or those of one kind; refused when there are none to clear.
std::unique_ptr<crl::Command<Project>> ClearMarkers(std::uint64_t sequenceId,
                                                    std::optional<MarkerKind> kind);
std::unique_ptr<crl::Command<Project>> MoveMarker(std::uint64_t sequenceId, std::uint64_t markerId,
                                                  std::int64_t time);
std::unique_ptr<crl::Command<Project>> RemoveMarker(std::uint64_t sequenceId,
                                                    std::uint64_t markerId);
std::unique_ptr<crl::Command<Project>> RemoveMarkers(std::uint64_t sequenceId,
                                                     std::vector<std::uint64_t> markerIds);
// Name, comment, colour and span; without a duration the span stays, a zero one makes a point
// marker again. The time never changes here.
std::unique_ptr<crl::Command<Project>> SetMarkerDetails(std::uint64_t sequenceId,
                                                        std::uint64_t markerId, std::u16string name,
                                                        std::u16string comment, std::int32_t color,
                                                        std::optional<std::int64_t> duration);

}  // namespace rhv::project::commands
