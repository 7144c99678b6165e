#include <algorithm>
#include <utility>

#include "app/context/editor_context.h"
#include "project/commands/markers/marker_edits.h"

namespace rhv::app {
namespace {

const project::Marker* FindSequenceMarker(const project::Sequence& sequence, std::uint64_t id) {
  const auto& markers = *sequence->markers;
  const auto found = std::find_if(markers.begin(), markers.end(),
                                  [id](const project::Marker& m) { return m.id == id; });
  return found == markers.end() ? nullptr : &*found;
}

}  // namespace

bool EditorContext::RequestTextPrompt(
    std::u16string title, std::u16string label, std::u16string initial,
    std::function<void(std::u16string)> accept,
    std::function<std::optional<std::u16string>(const std::u16string&)> check, bool option) {
  if (!textPrompt_) return false;
  textPrompt_(std::move(title), std::move(label), std::move(initial), std::move(accept),
              std::move(check), option);
  return true;
}

bool EditorContext::RenameMarker(std::uint64_t markerId) {
  const project::Sequence* sequence = ActiveSequence();
  const project::Marker* marker =
      sequence != nullptr ? FindSequenceMarker(*sequence, markerId) : nullptr;
  if (marker == nullptr) {
    SetStatus(u"There is no marker here");
    return false;
  }
  const std::uint64_t generation = generation_;
  const std::uint64_t sequenceId = (*sequence)->id;
  auto accept = [this, generation, sequenceId, markerId](std::u16string name) {
    const project::Sequence* now = ActiveSequence();
    const project::Marker* current =
        now != nullptr ? FindSequenceMarker(*now, markerId) : nullptr;
    if (generation != generation_ || now == nullptr || (*now)->id != sequenceId ||
        current == nullptr) {
      SetAlertStatus(
          u"The project, sequence, or marker changed. Select the marker and rename it again.",
          true);
      return;
    }
    ExecuteCommand(project::commands::SetMarkerDetails(sequenceId, markerId, std::move(name),
                                                       current->comment, current->color,
                                                       std::nullopt));
  };
  if (!RequestTextPrompt(u"Rename Marker", u"Name", marker->name, std::move(accept), {}, true)) {
    SetAlertStatus(u"The marker name prompt is unavailable", true);
    return false;
  }
  return true;
}

std::u16string EditorContext::MissingFontNotice(const std::u16string& font,
                                                const std::u16string& substitute) {
  if (font.empty()) return {};
  std::u16string text = u"Missing Font. " + font +
                        u" is not installed here. Titles that ask for it draw in " +
                        (substitute.empty() ? std::u16string(u"a substitute") : substitute) + u".";
  SetAlertStatus(text, true);
  return text;
}

bool EditorContext::RevealMedia(std::uint64_t mediaId) {
  if (project_.FindMedia(mediaId) == nullptr) {
    SetStatus(u"That Project media item is no longer available.");
    return false;
  }
  if (!reveal_) {
    SetStatus(u"Reveal is not available.");
    return false;
  }
  return reveal_(mediaId);
}

bool EditorContext::ClearMeterClipIndicators(std::optional<std::int32_t> channel) {
  bool wasSet = false;
  if (channel) {
    if (*channel < 0 || *channel >= meters_.channels) return false;
    const auto at = static_cast<std::size_t>(*channel);
    wasSet = meters_.clipped[at] != 0;
    meters_.clipped[at] = 0;
  } else {
    wasSet = std::any_of(meters_.clipped.begin(), meters_.clipped.end(),
                         [](std::uint8_t latch) { return latch != 0; });
    meters_.clipped.fill(0);
  }
  if (wasSet) {
    ++meters_.updates;
    RaiseEvent(Event::AudioMetersChanged);
  }
  return true;
}

void EditorContext::ReplaceStatusText(std::u16string text) {
  status_.timed = false;
  status_.secondsLeft = 0.0;
  if (text == status_.text) return;
  status_.text = std::move(text);
  status_.localized = false;
  RaiseEvent(Event::StatusChanged);
}

}  // namespace rhv::app
