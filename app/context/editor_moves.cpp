#include <string>
#include <utility>
#include <vector>

#include "app/context/editor_context.h"
#include "graphics/catalogs/graphic_sound_catalog.h"
#include "graphics/shipped/graphic_sound_files.h"
#include "platform/text/text_conversion.h"
#include "project/commands/effects/moves.h"

namespace rhv::app {
namespace {

constexpr std::u16string_view kMovesDefaultRefusal =
    u"Select a picture clip on an unlocked track first";

}  // namespace

bool EditorContext::MoveTargets(std::vector<std::uint64_t>& clipIds) {
  if (clipIds.empty()) clipIds = selectedClipIds_;
  if (clipIds.empty()) {
    SetStatus(u"Select a picture clip first");
    return false;
  }
  if (ActiveSequence() == nullptr) {
    SetStatus(u"Open a sequence first");
    return false;
  }
  return true;
}

bool EditorContext::ApplyApertureMove(std::int32_t move, std::vector<std::uint64_t> clipIds,
                                      std::u16string_view refusalText) {
  if (!MoveTargets(clipIds)) return false;
  return RunEdit(
      project::commands::ApplyApertureMove(project_->activeSequenceId, std::move(clipIds),
                                           static_cast<project::ApertureMove>(move)),
      refusalText.empty() ? kMovesDefaultRefusal : refusalText);
}

bool EditorContext::ApplyKineticMove(std::int32_t move, std::vector<std::uint64_t> clipIds,
                                     std::u16string_view refusalText) {
  if (!MoveTargets(clipIds)) return false;
  const auto kinetic = static_cast<project::KineticMove>(move);
  project::KineticAnimationParams params = project::DefaultKineticAnimationParams(kinetic);
  params.soundId = moveSound_;
  if (!params.soundId.empty()) {
    // The move still applies, silently, and the user learns why the sound is missing.
    const project::GraphicSoundInfo* sound = project::FindGraphicSound(params.soundId);
    if (sound == nullptr) {
      SetStatus(u"Move sound " + crl::platform::WidenText(params.soundId) +
                u" is not in this build, so the move was applied without it. Choose another "
                u"sound in the Moves header.");
      params.soundId.clear();
    } else if (!project::CheckGraphicSound(sound->label, *sound).installed) {
      SetStatus(u"The move sound " + sound->label +
                u" is not installed, so the move was applied without it. Reinstall the "
                u"application to restore its sounds.");
      params.soundId.clear();
    }
  }
  return RunEdit(project::commands::ApplyKineticAnimation(
                     project_->activeSequenceId, std::move(clipIds), kinetic, std::move(params)),
                 refusalText.empty() ? kMovesDefaultRefusal : refusalText);
}

}  // namespace rhv::app
