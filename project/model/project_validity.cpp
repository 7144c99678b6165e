#include "project/model/project_validity.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace rhv::project {

namespace {

using IdSet = std::unordered_set<std::uint64_t>;

// Media items, bins, graphic definitions and sequences draw their ids from one counter, so one
// set of seen ids serves them all: an id shared across kinds is as wrong as one repeated in a
// list.
class IdLedger {
 public:
  explicit IdLedger(std::uint64_t lastIssuedId) : lastIssuedId_(lastIssuedId) {}

  // Unique and counted; the id is remembered either way.
  bool Admit(std::uint64_t id) { return seen_.insert(id).second && id <= lastIssuedId_; }

 private:
  std::uint64_t lastIssuedId_;
  IdSet seen_;
};

bool WithinFreeformLimit(std::int32_t coordinate) {
  return coordinate >= -kFreeformCoordinateLimit && coordinate <= kFreeformCoordinateLimit;
}

std::string GraphicDefinitionKey(const GraphicDefinition& definition) {
  return definition.presetId + '\n' + std::to_string(definition.presetVersion) + '\n' +
         definition.sourceHash;
}

bool MediaIsValid(const MediaItem& item) {
  if (item.posterFrame == kNoPosterFrame) return true;
  return item.videoStreams >= 1 && item.duration >= 1 && item.posterFrame >= 0 &&
         item.posterFrame < item.duration;
}

// Records found by id, built once so that every lookup of the check is constant time.
struct Directory {
  std::unordered_map<std::uint64_t, const Bin*> bins;
  std::unordered_map<std::uint64_t, const Sequence*> sequences;
  std::unordered_map<std::uint64_t, const GraphicDefinition*> graphicDefinitions;
};

bool GraphicClipsAreValid(const Sequence& sequence, const Directory& directory) {
  for (const Track* track : sequence.Tracks()) {
    for (const ClipHandle& clip : *(*track)->clips) {
      if (clip->kind != ClipKind::Graphic) continue;
      const auto definition = directory.graphicDefinitions.find(clip->graphic.definitionId);
      if (definition == directory.graphicDefinitions.end()) return false;
      if (!definition->second->ValidateInstance(clip->graphic)) return false;
    }
  }
  return true;
}

// How often each record is filed; a record must end up filed exactly once.
struct Filings {
  std::unordered_map<std::uint64_t, std::uint32_t> media;
  std::unordered_map<std::uint64_t, std::uint32_t> sequences;
  std::unordered_map<std::uint64_t, std::uint32_t> childBins;
};

bool FreeformItemsAreValid(const Bin& bin, const IdSet& members) {
  IdSet placed;
  for (const FreeformItem& item : bin.freeformItems) {
    if (item.itemId == 0 || !WithinFreeformLimit(item.x) || !WithinFreeformLimit(item.y)) {
      return false;
    }
    if (static_cast<std::uint32_t>(item.size) > 2) return false;
    if (!placed.insert(item.itemId).second || members.count(item.itemId) == 0) return false;
  }
  // A canvas that places anything places everything the bin holds.
  return bin.freeformItems.empty() || bin.freeformItems.size() == members.size();
}

bool FreeformLayoutsAreValid(const Bin& bin, const IdSet& members) {
  std::unordered_set<std::u16string> names;
  for (const FreeformLayout& layout : bin.freeformLayouts) {
    if (layout.name.empty() || !names.insert(layout.name).second) return false;
    IdSet placed;
    for (const FreeformItem& item : layout.items) {
      // Sizes of a saved layout are not tested: restoring one keeps the sizes it saved.
      if (item.itemId == 0 || !placed.insert(item.itemId).second ||
          members.count(item.itemId) == 0 || !WithinFreeformLimit(item.x) ||
          !WithinFreeformLimit(item.y)) {
        return false;
      }
    }
  }
  return bin.activeFreeformLayout.empty() || names.count(bin.activeFreeformLayout) != 0;
}

bool BinIsValid(const Project& project, const Bin& bin, std::uint64_t rootId,
                const Directory& directory, Filings& filings) {
  if (bin.id != rootId && (bin.parentId == 0 || directory.bins.count(bin.parentId) == 0)) {
    return false;
  }
  // Ids are unique across kinds by now, so one set holds the bin's members of every kind.
  IdSet members;
  for (std::uint64_t id : bin.mediaIds) {
    if (project.FindMedia(id) == nullptr || !members.insert(id).second) return false;
    ++filings.media[id];
  }
  for (std::uint64_t id : bin.sequenceIds) {
    if (directory.sequences.count(id) == 0 || !members.insert(id).second) return false;
    ++filings.sequences[id];
  }
  for (std::uint64_t id : bin.childBinIds) {
    if (id == rootId) return false;
    const auto child = directory.bins.find(id);
    if (child == directory.bins.end() || child->second->parentId != bin.id) return false;
    if (!members.insert(id).second) return false;
    ++filings.childBins[id];
  }
  if (!bin.iconOrder.empty() || bin.manualIconOrder) {
    if (bin.iconOrder.size() != members.size()) return false;
    IdSet ordered;
    for (std::uint64_t id : bin.iconOrder) {
      if (!ordered.insert(id).second || members.count(id) == 0) return false;
    }
  }
  return FreeformItemsAreValid(bin, members) && FreeformLayoutsAreValid(bin, members);
}

// Whether every bin reaches the root through its parents. Each bin is walked once: a chain that
// ends in a bin already known to reach the root stops there.
bool BinTreeIsRooted(const std::vector<Bin>& bins, const Directory& directory) {
  const std::uint64_t rootId = bins.front().id;
  IdSet rooted{rootId};
  IdSet onPath;
  std::vector<std::uint64_t> path;
  for (const Bin& bin : bins) {
    onPath.clear();
    path.clear();
    std::uint64_t current = bin.id;
    while (rooted.count(current) == 0) {
      if (!onPath.insert(current).second) return false;
      path.push_back(current);
      const auto record = directory.bins.find(current);
      if (record == directory.bins.end()) return false;
      current = record->second->parentId;
    }
    rooted.insert(path.begin(), path.end());
  }
  return true;
}

bool ClipSourcesAreValid(const Project& project, const Sequence& sequence,
                         const Directory& directory) {
  for (const Track* track : sequence.Tracks()) {
    for (const ClipHandle& clip : *(*track)->clips) {
      const std::uint64_t source = clip->sourceId;
      if (source == 0) continue;
      const bool isMedia = project.FindMedia(source) != nullptr;
      const bool isSequence = directory.sequences.count(source) != 0;
      const bool isOwnSequence = source == sequence->id;
      switch (clip->kind) {
        case ClipKind::Video:
          if (!isMedia) return false;
          break;
        case ClipKind::Audio:
          if (!(isMedia || isSequence) || isOwnSequence) return false;
          break;
        case ClipKind::Nested:
          if (!isSequence || isOwnSequence) return false;
          break;
        default:
          break;
      }
    }
  }
  return true;
}

}  // namespace

bool Project::IsValid() const {
  const Data& data = *data_;
  const std::vector<Bin>& bins = *data.bins;
  if (bins.empty()) return false;
  const Bin& root = bins.front();
  IdLedger ids(data.lastIssuedId);
  Directory directory;

  const MediaList& media = *data.media;
  // With the ids unique and each mapped to its own position, equal sizes leave no stale entry
  // through which a lookup of a removed id would find another item.
  if (data.mediaIndexById->size() != media.size()) return false;
  for (std::uint64_t i = 0; i < media.size(); ++i) {
    const MediaItem& item = *media[i];
    if (item.id == 0 || !ids.Admit(item.id)) return false;
    const auto entry = data.mediaIndexById->find(item.id);
    if (entry == data.mediaIndexById->end() || entry->second != i) return false;
    if (!MediaIsValid(item)) return false;
  }

  for (const Bin& bin : bins) {
    if (bin.id == 0 || !ids.Admit(bin.id)) return false;
    directory.bins.emplace(bin.id, &bin);
  }

  std::unordered_set<std::string> definitionKeys;
  for (const GraphicDefinition& definition : *data.graphicDefinitions) {
    if (!ids.Admit(definition.id) || !definition.Validate()) return false;
    if (!definitionKeys.insert(GraphicDefinitionKey(definition)).second) return false;
    directory.graphicDefinitions.emplace(definition.id, &definition);
  }

  const std::vector<Sequence>& sequences = *data.sequences;
  for (const Sequence& sequence : sequences) {
    if (sequence->id == 0 || !ids.Admit(sequence->id)) return false;
    if (!sequence.Validate() || !GraphicClipsAreValid(sequence, directory)) return false;
    directory.sequences.emplace(sequence->id, &sequence);
  }

  if (root.parentId != 0) return false;

  Filings filings;
  for (const Bin& bin : bins) {
    if (!BinIsValid(*this, bin, root.id, directory, filings)) return false;
  }

  for (const auto& item : media) {
    const auto count = filings.media.find(item->id);
    if (count == filings.media.end() || count->second != 1) return false;
  }
  for (const Sequence& sequence : sequences) {
    const auto count = filings.sequences.find(sequence->id);
    if (count == filings.sequences.end() || count->second != 1) return false;
  }

  if (filings.childBins.count(root.id) != 0) return false;
  for (std::size_t i = 1; i < bins.size(); ++i) {
    const auto count = filings.childBins.find(bins[i].id);
    if (count == filings.childBins.end() || count->second != 1) return false;
  }
  if (!BinTreeIsRooted(bins, directory)) return false;

  for (const Sequence& sequence : sequences) {
    if (!ClipSourcesAreValid(*this, sequence, directory)) return false;
  }

  if (!NestingIsValid(0, 0)) return false;

  return data.activeSequenceId == 0 || directory.sequences.count(data.activeSequenceId) != 0;
}

}  // namespace rhv::project
