#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "project/clips/clip.h"
#include "project/model/project.h"
#include "project/undo/command.h"

// The one-way conversions between the forms of captions: a legacy caption clip becomes a blank
// clip carrying a Captions effect, and a Captions effect becomes independent title clips. Each
// has a check that gives the reason it cannot be done (empty when it can) so that the reason can
// be shown before the action is offered; the command runs the same check and is refused when it
// gives one. The checks refuse whatever would change the look, timing or compositing.
namespace rhv::project::commands {

std::u16string CheckLegacyCaptionConversion(const Project& project, const Sequence& sequence,
                                            std::uint64_t captionClipId);

// Refused whenever CheckLegacyCaptionConversion gives a reason. No command when an id is 0.
std::unique_ptr<crl::Command<Project>> ConvertLegacyCaptionToEffect(std::uint64_t sequenceId,
                                                                    std::uint64_t captionClipId);

// The title clips a Captions effect would become.
struct CaptionTitlesPlan {
  std::u16string reason;             // empty when the effect can be converted
  std::int32_t hostTrackIndex = -1;  // among the sequence's video tracks
  bool enabled = false;              // the titles show when the host and its track do
  std::vector<Clip> titles;          // without ids, by timeline start
};

inline constexpr std::size_t kMaxConvertedTitles = 4096;

// Destination 0 asks for a new track directly above the host's.
CaptionTitlesPlan PlanCaptionEffectTitles(const Project& project, const Sequence& sequence,
                                          std::uint64_t clipId, std::uint64_t effectId,
                                          std::uint64_t destinationTrackId);
std::u16string CheckCaptionEffectToTitles(const Project& project, const Sequence& sequence,
                                          std::uint64_t clipId, std::uint64_t effectId,
                                          std::uint64_t destinationTrackId);

// Places the planned titles (on a new "Caption Titles" track above the host for destination 0)
// and switches the effect off; it stays on the host. The new title ids, in title order, go to
// `createdIds` on the first apply.
std::unique_ptr<crl::Command<Project>> ConvertCaptionEffectToTitles(
    std::uint64_t sequenceId, std::uint64_t clipId, std::uint64_t effectId,
    std::uint64_t destinationTrackId, std::shared_ptr<std::vector<std::uint64_t>> createdIds);

}  // namespace rhv::project::commands
