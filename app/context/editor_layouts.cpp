#include <optional>
#include <string>
#include <utility>

#include "app/context/editor_context.h"
#include "project/commands/layouts/frame_layouts.h"

namespace rhv::app {

namespace {

// What both placements learn of the listed clips before they build a command.
struct LayoutSurvey {
  bool anyPicture = false;
  bool unknownSize = false;
  bool keyframed = false;
  bool onLowestTrack = false;
};

LayoutSurvey SurveyLayoutClips(const project::Project& project, const project::Sequence& sequence,
                               const std::vector<std::uint64_t>& clipIds) {
  LayoutSurvey survey;
  const std::uint64_t lowest =
      sequence->videoTracks.empty() ? 0 : sequence->videoTracks.front()->id;
  for (const std::uint64_t id : clipIds) {
    const project::Clip* clip = sequence.FindClip(id);
    if (clip == nullptr || clip->kind == project::ClipKind::Audio ||
        clip->kind == project::ClipKind::Transcript) {
      continue;
    }
    survey.anyPicture = true;
    if (!project::commands::ClipPictureSize(project, sequence, *clip)) {
      survey.unknownSize = true;
      continue;
    }
    if (clip->motion.IsAnimated() || !clip->crop.left.keys.empty() ||
        !clip->crop.top.keys.empty() || !clip->crop.right.keys.empty() ||
        !clip->crop.bottom.keys.empty()) {
      survey.keyframed = true;
    }
    const project::Track* track = sequence.FindTrackOfClip(id);
    if (track != nullptr && lowest != 0 && (*track)->id == lowest) survey.onLowestTrack = true;
  }
  return survey;
}

// The clips and what they hold, or nothing (with the status text said) when no command may be
// built.
std::optional<std::pair<std::vector<std::uint64_t>, LayoutSurvey>> PrepareLayoutClips(
    EditorContext& context, std::vector<std::uint64_t> clipIds) {
  if (clipIds.empty()) clipIds = context.SelectedClips();
  const project::Project& project = context.Project();
  const project::Sequence* sequence = project.FindSequence(project->activeSequenceId);
  const LayoutSurvey survey =
      sequence != nullptr ? SurveyLayoutClips(project, *sequence, clipIds) : LayoutSurvey{};
  if (sequence == nullptr || clipIds.empty() || !survey.anyPicture) {
    context.SetStatus(u"Select a picture clip first");
    return std::nullopt;
  }
  if (survey.unknownSize) {
    context.SetStatus(
        u"This clip's picture size is not known yet. Wait for the probe, or relink the media.");
    return std::nullopt;
  }
  return std::pair{std::move(clipIds), survey};
}

}  // namespace

bool EditorContext::ApplyClipLayout(project::commands::FrameLayout layout,
                                    std::vector<std::uint64_t> clipIds) {
  auto prepared = PrepareLayoutClips(*this, std::move(clipIds));
  if (!prepared) return false;
  auto& [ids, survey] = *prepared;
  const std::uint64_t sequenceId = (*ActiveSequence())->id;
  if (ExecuteCommand(project::commands::LayoutInFrame(sequenceId, ids, layout),
                     u"Unlock the track to layout this clip") != crl::kCommandApplied) {
    return false;
  }
  std::u16string text = std::u16string(project::commands::FrameLayoutName(layout)) + u".";
  if (survey.keyframed) {
    text += u" Keyframes on the values this layout writes were replaced with these constants.";
  }
  SetStatus(std::move(text));
  return true;
}

bool EditorContext::PlaceClipsAsOverlay(project::commands::OverlayLayout layout,
                                        std::vector<std::uint64_t> clipIds, double width,
                                        double inset) {
  auto prepared = PrepareLayoutClips(*this, std::move(clipIds));
  if (!prepared) return false;
  auto& [ids, survey] = *prepared;
  const std::uint64_t sequenceId = (*ActiveSequence())->id;
  if (ExecuteCommand(project::commands::PlaceAsOverlay(sequenceId, ids, layout, width, inset),
                     u"Unlock the track to place this clip") != crl::kCommandApplied) {
    return false;
  }
  const bool fill = layout == project::commands::OverlayLayout::FillFrame;
  std::u16string text =
      fill ? std::u16string(u"Filled the frame.")
           : u"Placed as " + std::u16string(project::commands::OverlayLayoutName(layout)) + u".";
  if (survey.keyframed) text += u" Keyframes on Position, Scale, and Crop were replaced with these values.";
  if (survey.onLowestTrack && !fill) {
    // No command registry reaches the context yet, so the shortcut is the default binding.
    text += u" Nothing is below this clip. Press Alt+Up to move it over the footage.";
  }
  SetStatus(std::move(text));
  return true;
}

}  // namespace rhv::app
