#include "project/commands/media_items/media_item_commands.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <unordered_set>
#include <utility>

#include "project/commands/edits.h"

namespace rhv::project {

std::u16string TrimWhitespace(std::u16string_view text) {
  const auto blank = [](char16_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; };
  const auto first = std::find_if_not(text.begin(), text.end(), blank);
  const auto last = std::find_if_not(text.rbegin(), std::make_reverse_iterator(first), blank);
  return std::u16string(first, last.base());
}

namespace commands {

using command_detail::EditResult;
using command_detail::ProjectEdit;

namespace {

std::unique_ptr<crl::Command<Project>> Edit(std::u16string label, ProjectEdit::Mutator mutator,
                                            bool affectsPlayback) {
  return std::make_unique<ProjectEdit>(std::move(label), std::move(mutator), affectsPlayback);
}

bool Unset(crl::Rational r) {
  return r.num == 0 || r.den == 0;
}

bool SameRatio(crl::Rational a, crl::Rational b) {
  if (Unset(a) || Unset(b)) return Unset(a) && Unset(b);
  return static_cast<__int128>(a.num) * b.den == static_cast<__int128>(b.num) * a.den;
}

bool SameBeats(const std::optional<MediaBeats>& a, const std::optional<MediaBeats>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return a->ticks == b->ticks && a->bpm == b->bpm && a->confidence == b->confidence &&
         a->streamIndex == b->streamIndex;
}

bool SameSceneColors(const std::optional<MediaSceneColors>& a,
                     const std::optional<MediaSceneColors>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return a->sampleInterval == b->sampleInterval && a->streamIndex == b->streamIndex &&
         std::equal(a->runs.begin(), a->runs.end(), b->runs.begin(), b->runs.end(),
                    [](const MediaSceneColorRun& x, const MediaSceneColorRun& y) {
                      return x.red == y.red && x.green == y.green && x.blue == y.blue &&
                             x.count == y.count;
                    });
}

bool Usable(const MediaItem& replacement) {
  return !replacement.offline && !replacement.path.empty();
}

// Calls change(clip, sequence) on every clip of the project whose source is the item; the clip
// is made private to the project only when change asks for it.
template <typename Change>
void ForClipsOfMedia(Project& project, std::uint64_t mediaId, Change change) {
  for (Sequence& sequence : project.DetachSequences()) {
    const crl::Rational rate = sequence->settings.frameRate;
    std::vector<std::uint64_t> ids;
    for (const Track* track : sequence.Tracks()) {
      for (const auto& clip : *(*track)->clips) {
        if (clip->sourceId == mediaId && change(*clip, nullptr, rate)) ids.push_back(clip->id);
      }
    }
    for (std::uint64_t id : ids)
      change(*sequence.FindClip(id), sequence.MutableClip(id), rate);
  }
}

// Fits the clips of a relinked item to what the new file offers.
void FitClipsToMedia(Project& project, std::uint64_t mediaId) {
  const MediaItem item = *project.FindMedia(mediaId);
  const bool cycles = item.animatedImage && item.duration > 0;
  const bool ranged = !item.stillImage && !item.animatedImage && item.duration > 0;
  ForClipsOfMedia(project, mediaId, [&](const Clip& clip, Clip* edit, crl::Rational rate) {
    bool differs = false;
    if (clip.kind == ClipKind::Video) {
      const std::int64_t start = 0;
      const std::int64_t length = cycles ? item.duration : 0;
      const bool wantCycle =
          cycles ? (clip.animatedImage.cycleStart != start ||
                    clip.animatedImage.cycleDuration != length)
                 : (clip.animatedImage.cycleStart != 0 || clip.animatedImage.cycleDuration != 0 ||
                    clip.animatedImage.playCount != 0 || clip.animatedImage.pingPong);
      if (wantCycle) {
        differs = true;
        if (edit != nullptr) {
          edit->animatedImage.cycleStart = start;
          edit->animatedImage.cycleDuration = length;
          if (!cycles) {
            edit->animatedImage.playCount = 0;
            edit->animatedImage.pingPong = false;
          }
        }
      }
    }
    if (ranged && clip.sourceOut > item.duration) {
      differs = true;
      if (edit != nullptr) {
        edit->sourceOut = std::max(item.duration, clip.sourceIn + 1);
        edit->UpdateTimelineDuration(rate);
      }
    }
    return differs;
  });
}

std::u16string AreaLabel(std::size_t count) {
  if (count == 1) return u"Link Media";
  const std::string digits = std::to_string(count);
  return u"Link " + std::u16string(digits.begin(), digits.end()) + u" Media Files";
}

}  // namespace

bool SameInterpretation(const MediaInterpretation& a, const MediaInterpretation& b) {
  return SameRatio(a.frameRate, b.frameRate) && SameRatio(a.pixelAspect, b.pixelAspect) &&
         a.fieldOrder == b.fieldOrder && a.alpha == b.alpha && a.rotation == b.rotation &&
         a.audioChannels == b.audioChannels && a.audioStreamIndex == b.audioStreamIndex;
}

std::unique_ptr<crl::Command<Project>> AddMedia(std::vector<MediaItem> items, std::uint64_t binId) {
  if (items.empty()) return nullptr;
  const bool fonts = std::any_of(items.begin(), items.end(),
                                 [](const MediaItem& item) { return !item.fontFamilies.empty(); });
  return Edit(
      u"Import Media",
      [items = std::move(items), binId](Project& project) {
        if (binId != 0 && project.FindBin(binId) == nullptr) return EditResult::Refused;
        bool added = false;
        for (MediaItem item : items) {
          if (project.FindMediaByPath(item.path) != nullptr) continue;
          item.id = 0;
          project.AddMedia(std::move(item), binId);
          added = true;
        }
        return added ? EditResult::Applied : EditResult::Refused;
      },
      fonts);
}

std::unique_ptr<crl::Command<Project>> RelinkMedia(std::uint64_t mediaId, MediaItem replacement) {
  if (mediaId == 0 || !Usable(replacement)) return nullptr;
  return Edit(
      u"Link Media",
      [mediaId, replacement = std::move(replacement)](Project& project) {
        if (!project.RelinkMedia(mediaId, replacement)) return EditResult::Refused;
        FitClipsToMedia(project, mediaId);
        return EditResult::Applied;
      },
      true);
}

std::unique_ptr<crl::Command<Project>> RelinkMediaArea(std::vector<MediaRelinkEntry> entries,
                                                       std::u16string label) {
  std::erase_if(entries,
                [](const MediaRelinkEntry& e) { return e.mediaId == 0 || !Usable(e.replacement); });
  if (entries.empty()) return nullptr;
  if (label.empty()) label = AreaLabel(entries.size());
  return Edit(
      std::move(label),
      [entries = std::move(entries)](Project& project) {
        bool relinked = false;
        for (const MediaRelinkEntry& entry : entries) {
          if (!project.RelinkMedia(entry.mediaId, entry.replacement)) continue;
          FitClipsToMedia(project, entry.mediaId);
          relinked = true;
        }
        return relinked ? EditResult::Applied : EditResult::Refused;
      },
      true);
}

std::unique_ptr<crl::Command<Project>> RenameMedia(std::uint64_t mediaId, std::u16string name) {
  std::u16string trimmed = TrimWhitespace(name);
  if (trimmed.empty()) return nullptr;
  return Edit(
      u"Rename Media",
      [mediaId, trimmed = std::move(trimmed)](Project& project) {
        return project.RenameMedia(mediaId, trimmed) ? EditResult::Applied : EditResult::Refused;
      },
      true);
}

std::unique_ptr<crl::Command<Project>> InterpretFootage(std::vector<std::uint64_t> mediaIds,
                                                        MediaInterpretation interpretation,
                                                        ColorInfo colorOverride) {
  std::erase(mediaIds, std::uint64_t{0});
  if (mediaIds.empty()) return nullptr;
  return Edit(
      u"Interpret Footage",
      [mediaIds = std::move(mediaIds), interpretation, colorOverride](Project& project) {
        bool changed = false;
        for (std::uint64_t id : mediaIds) {
          const MediaItem* item = project.FindMedia(id);
          if (item == nullptr) continue;
          if (SameInterpretation(item->interpretation, interpretation) &&
              item->colorOverride == colorOverride) {
            continue;
          }
          MediaItem* edit = project.MutableMedia(id);
          edit->interpretation = interpretation;
          edit->colorOverride = colorOverride;
          changed = true;
          if (interpretation.audioStreamIndex < 0) continue;
          const std::int32_t stream = interpretation.audioStreamIndex;
          ForClipsOfMedia(project, id, [stream](const Clip& clip, Clip* clipEdit, crl::Rational) {
            if (clip.kind != ClipKind::Audio || clip.streamIndex == stream) return false;
            if (clipEdit != nullptr) clipEdit->streamIndex = stream;
            return true;
          });
        }
        if (!changed) return EditResult::NothingToChange;
        project.SetModified(true);
        return EditResult::Applied;
      },
      true);
}

std::unique_ptr<crl::Command<Project>> SetMediaBeats(std::uint64_t mediaId,
                                                     std::optional<MediaBeats> beats) {
  if (mediaId == 0) return nullptr;
  return Edit(
      u"Analyze Beats",
      [mediaId, beats = std::move(beats)](Project& project) {
        const MediaItem* item = project.FindMedia(mediaId);
        if (item == nullptr) return EditResult::Refused;
        if (SameBeats(item->beats, beats)) return EditResult::NothingToChange;
        project.MutableMedia(mediaId)->beats = beats;
        project.SetModified(true);
        return EditResult::Applied;
      },
      true);
}

std::unique_ptr<crl::Command<Project>> SetMediaSceneColors(
    std::uint64_t mediaId, std::optional<MediaSceneColors> sceneColors) {
  if (mediaId == 0) return nullptr;
  return Edit(
      u"Analyze Scene Colors",
      [mediaId, sceneColors = std::move(sceneColors)](Project& project) {
        const MediaItem* item = project.FindMedia(mediaId);
        if (item == nullptr) return EditResult::Refused;
        if (SameSceneColors(item->sceneColors, sceneColors)) return EditResult::NothingToChange;
        project.MutableMedia(mediaId)->sceneColors = sceneColors;
        project.SetModified(true);
        return EditResult::Applied;
      },
      false);
}

std::unique_ptr<crl::Command<Project>> SetMediaLabelColor(std::vector<std::uint64_t> mediaIds,
                                                          std::int32_t color) {
  if (mediaIds.empty() || color < 0 || color > 9) return nullptr;
  return Edit(
      u"Set Media Label Color",
      [mediaIds = std::move(mediaIds), color](Project& project) {
        std::unordered_set<std::uint64_t> seen;
        bool differs = false;
        for (std::uint64_t id : mediaIds) {
          const MediaItem* item = project.FindMedia(id);
          if (item == nullptr || !seen.insert(id).second) return EditResult::Refused;
          differs = differs || item->labelColor != color;
        }
        if (!differs) return EditResult::NothingToChange;
        return project.SetMediaLabelColor(mediaIds, color) ? EditResult::Applied
                                                           : EditResult::Refused;
      },
      false);
}

std::unique_ptr<crl::Command<Project>> SetMediaPosterFrame(std::uint64_t mediaId,
                                                           std::int64_t time) {
  return Edit(
      time == kNoPosterFrame ? u"Clear Poster Frame" : u"Set Poster Frame",
      [mediaId, time](Project& project) {
        const MediaItem* item = project.FindMedia(mediaId);
        if (item == nullptr || item->videoStreams <= 0) return EditResult::Refused;
        std::int64_t target = kNoPosterFrame;
        if (time != kNoPosterFrame) {
          if (item->duration <= 0) return EditResult::Refused;
          target = std::clamp<std::int64_t>(time, 0, item->duration - 1);
        }
        if (target == item->posterFrame) return EditResult::NothingToChange;
        return project.SetMediaPosterFrame(mediaId, target) ? EditResult::Applied
                                                            : EditResult::Refused;
      },
      false);
}

}  // namespace commands
}  // namespace rhv::project
