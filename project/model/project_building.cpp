#include <algorithm>
#include <utility>

#include "project/model/last_path_component.h"
#include "project/model/project.h"

namespace rhv::project {

namespace {

constexpr std::int32_t kDefaultSampleRate = 48000;
constexpr std::int32_t kLowestSampleRate = 8000;

}  // namespace

void Project::FileInBin(Bin& bin, std::uint64_t itemId, std::vector<std::uint64_t> Bin::*list) {
  (bin.*list).push_back(itemId);
  if (bin.manualIconOrder) {
    bin.iconOrder.push_back(itemId);
  } else {
    bin.RebuildIconOrder();
  }
  bin.PlaceNewFreeformItem(itemId);
}

Bin& Project::BinOrRoot(std::uint64_t binId) {
  Bin* bin = MutableBin(binId);
  return bin != nullptr ? *bin : DetachBins().front();
}

Bin& Project::AddBin(std::u16string name, std::uint64_t parentBinId) {
  DetachBins();
  Bin bin;
  bin.id = NextId();
  bin.name = std::move(name);
  Bin& parent = BinOrRoot(parentBinId);
  bin.parentId = parent.id;
  FileInBin(parent, bin.id, &Bin::childBinIds);
  std::vector<Bin>& bins = DetachBins();
  bins.push_back(std::move(bin));
  Detach().modified = true;
  return bins.back();
}

MediaItem& Project::AddMedia(MediaItem item, std::uint64_t binId) {
  DetachMedia();
  DetachMediaIndexes();
  DetachBins();
  if (item.id == 0) {
    item.id = NextId();
  } else {
    AdoptId(item.id);
  }
  if (item.fileName.empty() && !item.path.empty()) item.fileName = LastPathComponent(item.path);
  if (item.name.empty()) {
    item.name = !item.fileName.empty() ? item.fileName : LastPathComponent(item.path);
  }
  const std::uint64_t id = item.id;
  auto added = std::make_shared<MediaItem>(std::move(item));
  MediaItem& record = *added;
  MediaList& media = DetachMedia();
  media.push_back(std::move(added));
  FileInBin(BinOrRoot(binId), id, &Bin::mediaIds);
  IndexMediaAt(media.size() - 1);
  Detach().modified = true;
  return record;
}

Sequence& Project::AddSequence(std::u16string name, crl::Rational frameRate, std::int32_t width,
                               std::int32_t height, std::int32_t sampleRate, SequenceKind kind,
                               std::uint64_t binId) {
  Sequence sequence;
  Sequence::Data& record = sequence.Detach();
  record.id = NextId();
  record.settings.name = std::move(name);
  record.kind = kind;
  record.settings.frameRate =
      frameRate.num == 0 || frameRate.den == 0 ? crl::Rational{25, 1} : frameRate;
  record.settings.width = std::max(width, 1);
  record.settings.height = std::max(height, 1);
  record.settings.sampleRate =
      std::max(sampleRate <= 0 ? kDefaultSampleRate : sampleRate, kLowestSampleRate);

  // Each group's first track is the targeted and active one.
  const std::uint64_t videoId = NextId();
  sequence.AddVideoTrack(videoId, u"V1");
  const std::uint64_t audioId = NextId();
  sequence.AddAudioTrack(audioId, u"A1");
  for (std::vector<Track>* group : {&sequence.MutableTracksOfKind(TrackKind::Video),
                                    &sequence.MutableTracksOfKind(TrackKind::Audio)}) {
    for (std::size_t i = 0; i < group->size(); ++i) {
      Track& track = (*group)[i];
      if (track->targeted != (i == 0)) track.Detach().targeted = i == 0;
    }
  }
  sequence.Detach().activeTracks.video = videoId;
  sequence.Detach().activeTracks.audio = audioId;

  std::vector<Sequence>& sequences = DetachSequences();
  sequences.push_back(std::move(sequence));
  const std::uint64_t id = sequences.back()->id;
  FileInBin(BinOrRoot(binId), id, &Bin::sequenceIds);
  Data& data = Detach();
  if (data.activeSequenceId == 0) data.activeSequenceId = id;
  data.modified = true;
  return sequences.back();
}

CaptionStyle& Project::AddCaptionStyle(CaptionStyle style) {
  DetachCaptionStyles();
  if (style.id == 0) {
    style.id = NextId();
  } else {
    AdoptId(style.id);
  }
  // The style now belongs to the project, whatever preset it was made from.
  style.builtIn = false;
  std::vector<CaptionStyle>& styles = DetachCaptionStyles();
  styles.push_back(std::move(style));
  Detach().modified = true;
  return styles.back();
}

GraphicDefinition& Project::AddGraphicDefinition(GraphicDefinition definition) {
  for (GraphicDefinition& present : DetachGraphicDefinitions()) {
    if (present.presetId == definition.presetId &&
        present.presetVersion == definition.presetVersion &&
        present.sourceHash == definition.sourceHash) {
      return present;
    }
  }
  if (definition.id == 0) {
    definition.id = NextId();
  } else {
    AdoptId(definition.id);
  }
  std::vector<GraphicDefinition>& definitions = DetachGraphicDefinitions();
  definitions.push_back(std::move(definition));
  Detach().modified = true;
  return definitions.back();
}

}  // namespace rhv::project
