#include "project/commands/clipboard/clip_clipboard.h"

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/json/json.h"
#include "platform/text/text_conversion.h"
#include "project/file/project_ids.h"
#include "project/file/sequences/sequence_encoding.h"

namespace rhv::project::commands {
namespace {

using crl::platform::Json;
using crl::platform::JsonKind;

constexpr char16_t kDamaged[] = u"The clips on the clipboard are damaged and cannot be pasted.";

struct CopiedTrack {
  TrackKind kind = TrackKind::Video;
  std::int32_t index = 0;
  std::vector<const Clip*> clips;
};

std::optional<ExpectedTrackKind> KindOfRecord(const Json& track) {
  const std::string kind = track.Member("kind").StringOr(std::string());
  if (kind == "video") return ExpectedTrackKind::Video;
  if (kind == "audio") return ExpectedTrackKind::Audio;
  if (kind == "transcript") return ExpectedTrackKind::Transcript;
  return std::nullopt;
}

// A whole number that fits the type; text, fractions and floats are not numbers of ticks or
// rows.
template <typename Int>
std::optional<Int> WholeNumber(const Json& value, Int low, Int high) {
  if (value.Kind() == JsonKind::kInt) {
    const std::int64_t n = value.IntOr(0);
    if (n >= static_cast<std::int64_t>(low) && n <= static_cast<std::int64_t>(high)) {
      return static_cast<Int>(n);
    }
  } else if (value.Kind() == JsonKind::kUnsigned) {
    const std::uint64_t n = value.UnsignedOr(0);
    if (low >= 0 && n <= static_cast<std::uint64_t>(high)) return static_cast<Int>(n);
  }
  return std::nullopt;
}

std::nullopt_t Fail(std::u16string& error, std::u16string sentence) {
  error = std::move(sentence);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> WriteClipboardPayload(const ClipboardContents& contents,
                                                 std::u16string& error) {
  if (contents.clips.empty()) return Fail(error, u"There are no clips to copy.");
  std::map<std::uint64_t, CopiedTrack> tracks;
  std::vector<std::uint64_t> trackOrder;
  std::set<std::uint64_t> clipIds;
  Json order = Json::MakeArray();
  for (const ClipboardEntry& entry : contents.clips) {
    if (entry.sourceTrackId == 0 || entry.trackIndex < 0) {
      return Fail(error, u"A copied clip does not say which track it came from.");
    }
    if (entry.clip.id == 0 || !clipIds.insert(entry.clip.id).second) {
      return Fail(error, u"The copied clips do not each have an id of their own.");
    }
    const auto [slot, fresh] =
        tracks.emplace(entry.sourceTrackId, CopiedTrack{entry.trackKind, entry.trackIndex, {}});
    if (fresh) trackOrder.push_back(entry.sourceTrackId);
    if (slot->second.kind != entry.trackKind || slot->second.index != entry.trackIndex) {
      return Fail(error, u"The copied clips place one track in two places.");
    }
    slot->second.clips.push_back(&entry.clip);
    order.Append(Json(entry.clip.id));
  }

  Json records = Json::MakeArray();
  for (const std::uint64_t id : trackOrder) {
    const CopiedTrack& copied = tracks[id];
    Track track(id, copied.kind, u"");
    ClipList& clips = track.DetachClips();
    for (const Clip* clip : copied.clips)
      clips.push_back(std::make_shared<Clip>(*clip));
    track.SortClips();
    Json record = Json::MakeObject();
    record.Set("index", static_cast<std::int64_t>(copied.index));
    record.Set("track", WriteTrack(track));
    records.Append(std::move(record));
  }
  Json payload = Json::MakeObject();
  payload.Set("origin", contents.origin);
  payload.Set("sourceSequenceId", contents.sourceSequenceId);
  payload.Set("tracks", std::move(records));
  payload.Set("order", std::move(order));
  return payload.Dump();
}

std::optional<ClipboardContents> ReadClipboardPayload(std::string_view payload,
                                                      std::u16string& error) {
  Json root;
  if (!Json::Parse(payload, &root) || root.Kind() != JsonKind::kObject) {
    return Fail(error, kDamaged);
  }
  ClipboardContents contents;
  const std::optional<std::int64_t> origin =
      WholeNumber(root.Member("origin"), std::numeric_limits<std::int64_t>::min(),
                  std::numeric_limits<std::int64_t>::max());
  std::string message;
  if (!origin ||
      !ReadProjectId(root.Member("sourceSequenceId"), "sequence", &contents.sourceSequenceId,
                     &message) ||
      root.Member("tracks").Kind() != JsonKind::kArray ||
      root.Member("order").Kind() != JsonKind::kArray) {
    return Fail(error,
                message.empty() ? std::u16string(kDamaged) : crl::platform::WidenText(message));
  }
  contents.origin = *origin;

  // The records' ids are only checked, never kept: pasting gives every clip fresh ids.
  Project scratch;
  std::map<std::uint64_t, ClipboardEntry> read;
  for (const Json& element : root.Member("tracks").ArrayItems()) {
    const std::optional<std::int32_t> index = WholeNumber(element.Member("index"), std::int32_t{0},
                                                          std::numeric_limits<std::int32_t>::max());
    const Json& record = element.Member("track");
    const std::optional<ExpectedTrackKind> kind = KindOfRecord(record);
    if (!index || !kind) return Fail(error, kDamaged);
    Track track(0, TrackKind::Video, u"");
    if (!ReadTrack(record, *kind, &track, &scratch, &message)) {
      return Fail(error, crl::platform::WidenText(message));
    }
    for (const ClipHandle& clip : *track->clips) {
      const ClipboardEntry entry{*clip, track->kind, *index, track->id};
      if (!read.emplace(clip->id, entry).second) return Fail(error, kDamaged);
    }
  }
  // Copy order decides which pasted clip is which in what the paste hands back.
  for (const Json& id : root.Member("order").ArrayItems()) {
    const auto found =
        read.find(WholeNumber(id, std::uint64_t{1}, std::uint64_t{1} << 48).value_or(0));
    if (found == read.end()) return Fail(error, kDamaged);
    contents.clips.push_back(std::move(found->second));
    read.erase(found);
  }
  if (!read.empty() || contents.clips.empty()) return Fail(error, kDamaged);
  return contents;
}

bool CopyClipsToClipboard(crl::platform::ClipboardBackend& clipboard,
                          const ClipboardContents& contents, std::u16string& error) {
  const std::optional<std::string> payload = WriteClipboardPayload(contents, error);
  if (!payload) return false;
  crl::platform::ClipboardFormats formats;
  formats.emplace(kClipClipboardFormat,
                  crl::platform::ClipboardBytes(payload->begin(), payload->end()));
  if (!clipboard.Publish(std::move(formats))) {
    error = u"Another program is holding the clipboard. Try copying again.";
    return false;
  }
  return true;
}

std::optional<ClipboardContents> ReadClipsFromClipboard(crl::platform::ClipboardBackend& clipboard,
                                                        std::u16string& error) {
  const std::unique_ptr<crl::platform::ClipboardReadSession> session = clipboard.OpenForReading();
  if (!session) return Fail(error, u"Another program is holding the clipboard. Try pasting again.");
  if (!session->HasFormat(kClipClipboardFormat)) {
    return Fail(error, u"The clipboard holds no clips to paste.");
  }
  const crl::platform::ClipboardBytes bytes =
      session->ReadFormat(kClipClipboardFormat, kClipClipboardByteLimit);
  if (bytes.empty()) return Fail(error, kDamaged);
  return ReadClipboardPayload(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

}  // namespace rhv::project::commands
