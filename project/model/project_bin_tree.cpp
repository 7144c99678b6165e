#include <algorithm>
#include <unordered_set>
#include <utility>

#include "project/model/project.h"

namespace rhv::project {

namespace {

bool Lists(const std::vector<std::uint64_t>& ids, std::uint64_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Takes an item out of one of the bin's lists, its icon order and its freeform places.
void TakeOutOfBin(Bin& bin, std::uint64_t itemId, std::vector<std::uint64_t> Bin::*list) {
  std::erase(bin.*list, itemId);
  bin.RemoveFromIconOrder(itemId);
  bin.RemoveFromFreeform(itemId);
}

}  // namespace

bool Project::MoveBin(std::uint64_t binId, std::uint64_t newParentId) {
  const std::vector<Bin>& bins = *data_->bins;
  if (bins.empty() || binId == bins.front().id || binId == newParentId) return false;
  const Bin* bin = FindBin(binId);
  const Bin* newParent = FindBin(newParentId);
  if (bin == nullptr || newParent == nullptr || bin->parentId == newParentId) return false;
  // Walking up from the new parent must not meet the moved bin. The walk is bounded, so a
  // broken tree with a loop of parents cannot hold it up.
  const Bin* up = newParent;
  for (std::size_t steps = 0; up != nullptr && steps <= bins.size(); ++steps) {
    if (up->id == binId) return false;
    up = FindBin(up->parentId);
  }
  const std::uint64_t oldParentId = bin->parentId;

  DetachBins();
  if (Bin* oldParent = MutableBin(oldParentId)) {
    TakeOutOfBin(*oldParent, binId, &Bin::childBinIds);
  }
  FileInBin(*MutableBin(newParentId), binId, &Bin::childBinIds);
  MutableBin(binId)->parentId = newParentId;
  Detach().modified = true;
  return true;
}

bool Project::MoveMediaToBin(std::uint64_t mediaId, std::uint64_t binId) {
  const Bin* target = FindBin(binId);
  if (FindMedia(mediaId) == nullptr || target == nullptr || Lists(target->mediaIds, mediaId)) {
    return false;
  }
  for (Bin& bin : DetachBins()) {
    if (Lists(bin.mediaIds, mediaId)) TakeOutOfBin(bin, mediaId, &Bin::mediaIds);
  }
  FileInBin(*MutableBin(binId), mediaId, &Bin::mediaIds);
  Detach().modified = true;
  return true;
}

bool Project::MoveSequenceToBin(std::uint64_t sequenceId, std::uint64_t binId) {
  const Bin* target = FindBin(binId);
  if (FindSequence(sequenceId) == nullptr || target == nullptr ||
      Lists(target->sequenceIds, sequenceId)) {
    return false;
  }
  for (Bin& bin : DetachBins()) {
    if (Lists(bin.sequenceIds, sequenceId)) TakeOutOfBin(bin, sequenceId, &Bin::sequenceIds);
  }
  FileInBin(*MutableBin(binId), sequenceId, &Bin::sequenceIds);
  Detach().modified = true;
  return true;
}

bool Project::RenameBin(std::uint64_t binId, std::u16string name) {
  const Bin* bin = FindBin(binId);
  if (name.empty() || bin == nullptr || bin->name == name) return false;
  MutableBin(binId)->name = std::move(name);
  Detach().modified = true;
  return true;
}

bool Project::ReorderProjectItems(std::uint64_t binId, const std::vector<std::uint64_t>& itemIds,
                                  std::uint64_t anchorId) {
  const Bin* bin = FindBin(binId);
  if (itemIds.empty() || bin == nullptr) return false;
  // Worked out on a copy: a refusal must not even leave a rebuilt order behind.
  const std::vector<std::uint64_t> order =
      bin->iconOrder.empty() ? bin->DefaultIconOrder() : bin->iconOrder;
  const std::unordered_set<std::uint64_t> moved(itemIds.begin(), itemIds.end());
  if (moved.size() != itemIds.size()) return false;
  for (const std::uint64_t id : itemIds) {
    if (!Lists(order, id)) return false;
  }
  if (anchorId != 0 && (!Lists(order, anchorId) || moved.contains(anchorId))) return false;

  std::vector<std::uint64_t> block;
  std::vector<std::uint64_t> rest;
  for (const std::uint64_t id : order)
    (moved.contains(id) ? block : rest).push_back(id);
  const auto at = anchorId == 0 ? rest.end() : std::find(rest.begin(), rest.end(), anchorId);
  rest.insert(at, block.begin(), block.end());
  if (rest == bin->iconOrder) return false;

  Bin& target = *MutableBin(binId);
  target.iconOrder = std::move(rest);
  target.manualIconOrder = true;
  Detach().modified = true;
  return true;
}

}  // namespace rhv::project
