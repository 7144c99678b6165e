#include <algorithm>
#include <string>
#include <utility>

#include "export/preflight/export_preflight.h"
#include "graphics/model/graphic_instance_values.h"
#include "media/probe/stream_probe.h"
#include "platform/text/text_conversion.h"
#include "platform/time/saturating_ticks.h"
#include "platform/time/tick_math.h"

namespace rhv::exporting {
namespace {

constexpr int kPreflightMaxDepth = 8;

bool AnyAudioSoloed(const project::Sequence& sequence) {
  return std::any_of(sequence->audioTracks.begin(), sequence->audioTracks.end(),
                     [](const project::Track& track) { return track->soloed; });
}

// Video and transcript tracks are walked when enabled; audio tracks when heard as well.
bool PreflightWalksTrack(const project::Track& track, bool anySolo) {
  if (!track->enabled) return false;
  if (track->kind != project::TrackKind::Audio) return true;
  return !track->muted && (!anySolo || track->soloed);
}

bool ClipUsedInRange(const project::Clip& clip, std::int64_t start, std::int64_t end) {
  if (!clip.enabled) return false;
  const std::int64_t clip_end = crl::ticks::SaturatingAdd(clip.timelineStart, clip.timelineDuration);
  return std::max(clip.timelineStart, start) < std::min(clip_end, end);
}

// Calls `visit` for each used clip of the range with that clip's overlap [a, b).
template <typename Visit>
void ForEachUsedClip(const project::Sequence& sequence, std::int64_t start, std::int64_t end,
                     Visit&& visit) {
  const bool any_solo = AnyAudioSoloed(sequence);
  for (const project::Track* track : sequence.Tracks()) {
    if (!PreflightWalksTrack(*track, any_solo)) continue;
    for (const project::ClipHandle& handle : *(*track)->clips) {
      const project::Clip& clip = *handle;
      if (!ClipUsedInRange(clip, start, end)) continue;
      const std::int64_t a = std::max(clip.timelineStart, start);
      const std::int64_t b =
          std::min(crl::ticks::SaturatingAdd(clip.timelineStart, clip.timelineDuration), end);
      visit(clip, a, b);
    }
  }
}

// The nested sequence a clip may descend into, or null when it cannot be followed.
const project::Sequence* FollowableNested(const project::Project& project,
                                          const project::Clip& clip,
                                          const std::set<std::uint64_t>& visited, int depth) {
  const project::Sequence* nested = project.FindSequence(clip.sourceId);
  if (nested == nullptr || depth >= kPreflightMaxDepth || visited.count((*nested)->id) != 0) {
    return nullptr;
  }
  return nested;
}

// The part of the nested sequence that the clip's overlap [a, b) shows.
std::pair<std::int64_t, std::int64_t> NestedRange(const project::Clip& clip,
                                                  const project::Sequence& nested,
                                                  std::int64_t a, std::int64_t b) {
  const std::int64_t s0 = clip.SourceTimeAt(a);
  const std::int64_t s1 = clip.SourceTimeAt(b - 1);
  return {std::max<std::int64_t>(0, std::min(s0, s1)),
          std::min(nested.Duration(), crl::ticks::SaturatingAdd(std::max(s0, s1), 1))};
}

std::vector<std::uint64_t> GraphicSlotMedia(const project::Project& project,
                                            const project::Clip& clip) {
  std::vector<std::uint64_t> ids;
  const project::GraphicDefinition* definition =
      project.FindGraphicDefinition(clip.graphic.definitionId);
  if (definition == nullptr) return ids;
  for (const project::GraphicMediaSlot& slot :
       project::CollectGraphicMediaSlots(*definition, clip.graphic)) {
    if (slot.mediaId != 0) ids.push_back(slot.mediaId);
  }
  return ids;
}

// The offline and missing rule for one media reference of a clip.
void NoteMediaReference(const project::Project& project, const project::Clip& clip,
                        std::uint64_t mediaId, PreflightNameList& offline,
                        PreflightNameList& missing) {
  const project::MediaItem* item = project.FindMedia(mediaId);
  if (item == nullptr) {
    missing.Add(ClipDisplayName(clip));
  } else if (item->offline) {
    offline.Add(MediaDisplayName(*item));
  } else if (item->path.empty()) {
    missing.Add(MediaDisplayName(*item));
  }
}

std::u16string ItOrThem(std::uint64_t count) {
  return count == 1 ? u"it" : u"them";
}

PreflightFinding MediaFinding(PreflightIssueCode code, std::u16string message,
                              std::u16string correction, const PreflightNameList& names) {
  return PreflightFinding(code, PreflightSeverity::kBlocking, std::move(message),
                          std::move(correction), "media", names.FirstFour(), names.Count());
}

// A recorded identity says the file changed; values recorded as 0 were never known.
bool RecordedFileChanged(const project::MediaItem& item, const crl::platform::FileIdentity& now) {
  const std::uint64_t hash = media::HashFileIdText(now.file_id);
  if (item.fileSize != 0 && item.fileSize != static_cast<std::uint64_t>(now.size)) return true;
  if (item.identityHigh != 0 && item.identityHigh != now.volume_serial) return false;
  if (item.identityLow != 0 && item.identityLow != hash) return false;
  if (item.sourceWriteStamp != 0 && item.sourceWriteStamp != now.last_write_time) return true;
  if (item.sourceChangeStamp == 0 || item.sourceChangeStamp == now.change_time) return false;
  return item.identityHigh == 0 || item.identityLow == 0 || item.fileSize == 0;
}

}  // namespace

void PreflightNameList::Add(std::u16string name) {
  if (name.empty()) name = u"(unnamed)";
  if (!seen_.insert(name).second) return;
  names_.push_back(std::move(name));
}

std::vector<std::u16string> PreflightNameList::FirstFour() const {
  return std::vector<std::u16string>(names_.begin(),
                                     names_.begin() + std::min<std::ptrdiff_t>(names_.size(), 4));
}

void CollectPreflightMediaNames(const project::Project& project, const project::Sequence& sequence,
                                std::int64_t rangeStart, std::int64_t rangeEnd,
                                std::set<std::uint64_t>& visited, int depth,
                                PreflightNameList& offline, PreflightNameList& missing) {
  ForEachUsedClip(sequence, rangeStart, rangeEnd,
                  [&](const project::Clip& clip, std::int64_t a, std::int64_t b) {
    switch (clip.kind) {
      case project::ClipKind::Title:
      case project::ClipKind::Transcript:
        return;
      case project::ClipKind::Nested: {
        const project::Sequence* nested = FollowableNested(project, clip, visited, depth);
        if (nested == nullptr) {
          missing.Add(ClipDisplayName(clip));
          return;
        }
        const auto [from, to] = NestedRange(clip, *nested, a, b);
        if (from >= to) return;
        visited.insert((*nested)->id);
        CollectPreflightMediaNames(project, *nested, from, to, visited, depth + 1, offline,
                                   missing);
        visited.erase((*nested)->id);
        return;
      }
      case project::ClipKind::Graphic:
        for (std::uint64_t id : GraphicSlotMedia(project, clip))
          NoteMediaReference(project, clip, id, offline, missing);
        break;
      default:
        break;
    }
    if (clip.sourceId != 0) NoteMediaReference(project, clip, clip.sourceId, offline, missing);
  });
}

std::vector<PreflightFinding> MediaAvailabilityFindings(const project::Project& project,
                                                        const project::Sequence& sequence,
                                                        std::int64_t rangeStart,
                                                        std::int64_t rangeEnd) {
  std::vector<PreflightFinding> findings;
  if (rangeStart >= rangeEnd) return findings;
  PreflightNameList offline;
  PreflightNameList missing;
  std::set<std::uint64_t> visited{sequence->id};
  CollectPreflightMediaNames(project, sequence, rangeStart, rangeEnd, visited, 0, offline,
                             missing);
  if (const std::uint64_t n = offline.Count(); n > 0) {
    findings.push_back(MediaFinding(
        PreflightIssueCode::kMediaOffline,
        CountPhrase(n, u"source is offline:", u"sources are offline:") + u" " +
            JoinPreflightNames(offline.FirstFour(), n) + u".",
        u"Double-click " + ItOrThem(n) + u" in the Project panel to Link Media..., then export again.",
        offline));
  }
  if (const std::uint64_t n = missing.Count(); n > 0) {
    findings.push_back(MediaFinding(
        PreflightIssueCode::kMediaMissing,
        CountPhrase(n, u"clip reads", u"clips read") + u" something the project no longer holds: " +
            JoinPreflightNames(missing.FirstFour(), n) + u".",
        u"Replace or remove " + ItOrThem(n) + u" in the timeline, then export again.", missing));
  }
  return findings;
}

void CollectUsedMediaFiles(const project::Project& project, const project::Sequence& sequence,
                           std::int64_t rangeStart, std::int64_t rangeEnd,
                           std::set<std::uint64_t>& visited, int depth,
                           std::vector<std::u16string>& paths) {
  const auto add = [&](std::uint64_t mediaId) {
    const project::MediaItem* item = project.FindMedia(mediaId);
    if (item != nullptr && !item->path.empty()) paths.push_back(item->path);
  };
  ForEachUsedClip(sequence, rangeStart, rangeEnd,
                  [&](const project::Clip& clip, std::int64_t a, std::int64_t b) {
    if (clip.kind == project::ClipKind::Nested) {
      const project::Sequence* nested = FollowableNested(project, clip, visited, depth);
      if (nested == nullptr) return;
      const auto [from, to] = NestedRange(clip, *nested, a, b);
      if (from >= to) return;
      visited.insert((*nested)->id);
      CollectUsedMediaFiles(project, *nested, from, to, visited, depth + 1, paths);
      visited.erase((*nested)->id);
      return;
    }
    if (clip.kind == project::ClipKind::Graphic) {
      for (std::uint64_t id : GraphicSlotMedia(project, clip))
        add(id);
    }
    if (clip.sourceId != 0) add(clip.sourceId);
  });
}

std::vector<PreflightFinding> SourceFileFindings(const project::Project& project,
                                                 const project::Sequence& sequence,
                                                 std::int64_t rangeStart, std::int64_t rangeEnd,
                                                 const PreflightFileSystem& files) {
  std::vector<PreflightFinding> findings;
  if (rangeStart >= rangeEnd || !files.exists) return findings;
  std::vector<std::u16string> paths;
  std::set<std::uint64_t> visited{sequence->id};
  CollectUsedMediaFiles(project, sequence, rangeStart, rangeEnd, visited, 0, paths);
  PreflightNameList gone;
  PreflightNameList changed;
  for (const std::u16string& path : paths) {
    const project::MediaItem* item = project.FindMediaByPath(path);
    if (item != nullptr && item->offline) continue;
    if (!files.exists(std::filesystem::path(path))) {
      gone.Add(FileNameText(path));
      continue;
    }
    if (item == nullptr || !files.identity) continue;
    const crl::platform::FileIdentity now = files.identity(std::filesystem::path(path));
    if (!now.valid) continue;
    if (RecordedFileChanged(*item, now)) changed.Add(FileNameText(path));
  }
  if (const std::uint64_t n = gone.Count(); n > 0) {
    findings.push_back(MediaFinding(
        PreflightIssueCode::kMediaFileMissing,
        CountPhrase(n, u"source file is", u"source files are") + u" no longer on disk: " +
            JoinPreflightNames(gone.FirstFour(), n) + u".",
        u"Double-click " + ItOrThem(n) + u" in the Project panel to Link Media..., then export again.",
        gone));
  }
  if (const std::uint64_t n = changed.Count(); n > 0) {
    findings.push_back(MediaFinding(
        PreflightIssueCode::kMediaFileChanged,
        CountPhrase(n, u"source file has", u"source files have") + u" changed since import: " +
            JoinPreflightNames(changed.FirstFour(), n) + u".",
        u"Link " + ItOrThem(n) + u" in the Project panel to confirm the replacement, then export again.",
        changed));
  }
  return findings;
}

std::u16string JoinPreflightNames(const std::vector<std::u16string>& names, std::uint64_t total) {
  std::u16string text;
  for (const std::u16string& name : names) {
    if (!text.empty()) text += u", ";
    text += name;
  }
  if (total > names.size()) {
    if (!text.empty()) text += u", ";
    text += u"and " + crl::platform::WidenText(std::to_string(total - names.size())) + u" more";
  }
  return text;
}

std::u16string CountPhrase(std::uint64_t count, std::u16string_view singular,
                           std::u16string_view plural) {
  return crl::platform::WidenText(std::to_string(count)) + u" " +
         std::u16string(count == 1 ? singular : plural);
}

std::u16string ClipDisplayName(const project::Clip& clip) {
  if (!clip.name.empty()) return clip.name;
  return u"Clip " + crl::platform::WidenText(std::to_string(clip.id));
}

std::u16string MediaDisplayName(const project::MediaItem& item) {
  if (!item.name.empty()) return item.name;
  return item.path.empty() ? std::u16string() : FileNameText(item.path);
}

std::u16string FileNameText(const std::u16string& path) {
  return std::filesystem::path(path).filename().u16string();
}

std::u16string FormatTickDuration(std::int64_t ticks) {
  const std::int64_t t = std::max<std::int64_t>(ticks, 0);
  // Rounded up to whole seconds, without overflowing near the top of the range.
  const std::int64_t seconds = t / crl::kTicksPerSecond + (t % crl::kTicksPerSecond != 0 ? 1 : 0);
  const std::int64_t hours = seconds / 3600;
  const std::int64_t minutes = (seconds - 3600 * hours) / 60;
  const std::int64_t s = seconds % 60;
  const std::u16string m = crl::platform::WidenText(std::to_string(minutes));
  if (hours == 0) return m + u":" + TwoDigitText(s);
  return crl::platform::WidenText(std::to_string(hours)) + u":" + TwoDigitText(minutes) + u":" +
         TwoDigitText(s);
}

std::u16string TwoDigitText(std::int64_t number) {
  std::u16string text = crl::platform::WidenText(std::to_string(number));
  if (text.size() < 2) text.insert(text.begin(), u'0');
  return text;
}

}  // namespace rhv::exporting
