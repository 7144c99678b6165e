#include "project/model/project.h"

#include <algorithm>
#include <utility>

#include "project/animation/copy_on_write.h"

namespace rhv::project {

namespace {

// Linear search by id; the constness of the result follows the list's.
template <typename List>
auto FindById(List& records, std::uint64_t id) -> decltype(&records[0]) {
  if (id == 0) return nullptr;
  for (auto& record : records) {
    if (record.id == id) return &record;
  }
  return nullptr;
}

}  // namespace

Project::Project() : data_(std::make_shared<Data>()) {
  Bin root;
  root.id = NextId();
  root.name = u"Project";
  DetachBins().push_back(std::move(root));
}

Project::Data& Project::Detach() {
  return DetachShared(data_);
}

std::vector<Bin>& Project::DetachBins() {
  return DetachShared(Detach().bins);
}

std::vector<Sequence>& Project::DetachSequences() {
  return DetachShared(Detach().sequences);
}

std::vector<CaptionStyle>& Project::DetachCaptionStyles() {
  return DetachShared(Detach().captionStyles);
}

std::vector<GraphicDefinition>& Project::DetachGraphicDefinitions() {
  return DetachShared(Detach().graphicDefinitions);
}

Project::MediaList& Project::DetachMedia() {
  Data& data = Detach();
  // Other snapshots keep the old cache with its list; an unfilled cache of our own can stay.
  std::shared_ptr<FontFilesCache>& cache = data.fontFilesCache;
  if (!IsSoleOwner(cache) || cache->fontFiles.load() != nullptr) {
    cache = std::make_shared<FontFilesCache>();
  }
  return DetachShared(data.media);
}

void Project::DetachMediaIndexes() {
  Data& data = Detach();
  DetachShared(data.mediaIndexById);
  DetachShared(data.mediaIndexByPath);
}

MediaItem& Project::MutableMediaAt(std::uint64_t position) {
  return DetachShared(DetachMedia()[position]);
}

void Project::RebuildMediaIndexes() {
  auto byId = std::make_shared<MediaIdIndex>();
  auto byPath = std::make_shared<MediaPathIndex>();
  const MediaList& items = *data_->media;
  byId->reserve(items.size());
  byPath->reserve(items.size());
  for (std::uint64_t i = 0; i < items.size(); ++i) {
    (*byId)[items[i]->id] = i;
    (*byPath)[MediaPathKey(items[i]->path)] = i;
  }
  data_->mediaIndexById = std::move(byId);
  data_->mediaIndexByPath = std::move(byPath);
}

void Project::IndexMediaAt(std::uint64_t position) {
  const MediaItem& item = *(*data_->media)[position];
  DetachShared(data_->mediaIndexById)[item.id] = position;
  DetachShared(data_->mediaIndexByPath)[MediaPathKey(item.path)] = position;
}

std::uint64_t Project::NextId() {
  return ++Detach().lastIssuedId;
}

void Project::AdoptId(std::uint64_t id) {
  Data& data = Detach();
  data.lastIssuedId = std::max(data.lastIssuedId, std::min(id, kMaxProjectId));
}

void Project::SetDiskFingerprint(const ProjectFileFingerprint& fingerprint) {
  Detach().diskFingerprint = fingerprint;
}

void Project::SetPath(std::u16string path) {
  Detach().filePath = std::move(path);
}

void Project::SetName(std::u16string name) {
  Detach().name = std::move(name);
}

void Project::SetModified(bool modified) {
  if (data_->modified == modified) return;
  Detach().modified = modified;
}

void Project::SetActiveSequenceId(std::uint64_t sequenceId) {
  if (data_->activeSequenceId == sequenceId) return;
  Detach().activeSequenceId = sequenceId;
}

const Bin* Project::FindBin(std::uint64_t binId) const {
  return FindById(std::as_const(*data_->bins), binId);
}

Bin* Project::MutableBin(std::uint64_t binId) {
  return FindById(DetachBins(), binId);
}

const CaptionStyle* Project::FindCaptionStyle(std::uint64_t styleId) const {
  return FindById(std::as_const(*data_->captionStyles), styleId);
}

CaptionStyle* Project::MutableCaptionStyle(std::uint64_t styleId) {
  return FindById(DetachCaptionStyles(), styleId);
}

const GraphicDefinition* Project::FindGraphicDefinition(std::uint64_t definitionId) const {
  return FindById(std::as_const(*data_->graphicDefinitions), definitionId);
}

GraphicDefinition* Project::MutableGraphicDefinition(std::uint64_t definitionId) {
  return FindById(DetachGraphicDefinitions(), definitionId);
}

const MediaItem* Project::FindMedia(std::uint64_t mediaId) const {
  if (mediaId == 0) return nullptr;
  const auto entry = data_->mediaIndexById->find(mediaId);
  if (entry == data_->mediaIndexById->end() || entry->second >= data_->media->size()) {
    return nullptr;
  }
  return (*data_->media)[entry->second].get();
}

MediaItem* Project::MutableMedia(std::uint64_t mediaId) {
  if (FindMedia(mediaId) == nullptr) return nullptr;
  return &MutableMediaAt(data_->mediaIndexById->at(mediaId));
}

std::uint64_t Project::MediaIndexByPath(std::u16string_view path) const {
  const std::u16string key = MediaPathKey(path);
  const MediaList& items = *data_->media;
  const auto entry = data_->mediaIndexByPath->find(key);
  if (entry != data_->mediaIndexByPath->end() && entry->second < items.size() &&
      MediaPathKey(items[entry->second]->path) == key) {
    return entry->second;
  }
  for (std::uint64_t i = 0; i < items.size(); ++i) {
    if (MediaPathKey(items[i]->path) == key) return i;
  }
  return kNoMediaIndex;
}

const MediaItem* Project::FindMediaByPath(std::u16string_view path) const {
  const std::uint64_t position = MediaIndexByPath(path);
  return position == kNoMediaIndex ? nullptr : (*data_->media)[position].get();
}

MediaItem* Project::MutableMediaByPath(std::u16string_view path) {
  const std::uint64_t position = MediaIndexByPath(path);
  return position == kNoMediaIndex ? nullptr : &MutableMediaAt(position);
}

namespace {

template <typename List>
auto FindSequenceIn(List& sequences, std::uint64_t id) -> decltype(&sequences[0]) {
  if (id == 0) return nullptr;
  for (auto& sequence : sequences) {
    if (sequence->id == id) return &sequence;
  }
  return nullptr;
}

}  // namespace

const Sequence* Project::FindSequence(std::uint64_t sequenceId) const {
  return FindSequenceIn(std::as_const(*data_->sequences), sequenceId);
}

Sequence* Project::MutableSequence(std::uint64_t sequenceId) {
  return FindSequenceIn(DetachSequences(), sequenceId);
}

std::shared_ptr<const std::vector<std::u16string>> Project::FontFiles() const {
  FontFilesCache& cache = *data_->fontFilesCache;
  std::shared_ptr<const std::vector<std::u16string>> known = cache.fontFiles.load();
  if (known) return known;
  auto built = std::make_shared<std::vector<std::u16string>>();
  for (const std::shared_ptr<const MediaItem>& item : *data_->media) {
    if (!item->fontFamilies.empty() && !item->offline && !item->path.empty()) {
      built->push_back(item->path);
    }
  }
  std::shared_ptr<const std::vector<std::u16string>> fresh = std::move(built);
  // The thread that loses the race answers with the winner's list, so every caller of one
  // snapshot sees one list object.
  if (cache.fontFiles.compare_exchange_strong(known, fresh)) return fresh;
  return known;
}

void Project::AppendCaptionStyleAsRead(CaptionStyle style) {
  DetachCaptionStyles().push_back(std::move(style));
}

void Project::AppendGraphicDefinitionAsRead(GraphicDefinition definition) {
  DetachGraphicDefinitions().push_back(std::move(definition));
}

void Project::AppendSequenceAsRead(Sequence sequence) {
  DetachSequences().push_back(std::move(sequence));
}

void Project::AppendBinAsRead(Bin bin) {
  DetachBins().push_back(std::move(bin));
}

void Project::AppendMediaAsRead(MediaItem item) {
  MediaList& media = DetachMedia();
  DetachMediaIndexes();
  media.push_back(std::make_shared<MediaItem>(std::move(item)));
  IndexMediaAt(media.size() - 1);
}

}  // namespace rhv::project
