#include "project/commands/folders/folder_commands.h"

#include <functional>
#include <utility>

#include "project/commands/edits.h"
#include "project/commands/media_items/media_item_commands.h"

namespace rhv::project::commands {

using command_detail::EditResult;

namespace {

// Every folder command is a project operation that reports whether it changed anything.
std::unique_ptr<crl::Command<Project>> Operation(std::u16string label,
                                                 std::function<bool(Project&)> operation,
                                                 bool affectsPlayback = false) {
  return std::make_unique<command_detail::ProjectEdit>(
      std::move(label),
      [operation = std::move(operation)](Project& project) {
        return operation(project) ? EditResult::Applied : EditResult::Refused;
      },
      affectsPlayback);
}

// Whether the folder is the target or lies above it.
bool AboveOrAt(const Project& project, std::uint64_t binId, std::uint64_t targetId) {
  const Bin* up = project.FindBin(targetId);
  for (std::size_t steps = 0; up != nullptr && steps <= project.bins().size(); ++steps) {
    if (up->id == binId) return true;
    up = project.FindBin(up->parentId);
  }
  return false;
}

}  // namespace

std::unique_ptr<crl::Command<Project>> CreateBin(std::uint64_t parentBinId, std::u16string name) {
  std::u16string trimmed = TrimWhitespace(name);
  if (trimmed.empty()) return nullptr;
  return Operation(u"New Folder", [parentBinId, trimmed = std::move(trimmed)](Project& project) {
    if (parentBinId != 0 && project.FindBin(parentBinId) == nullptr) return false;
    project.AddBin(trimmed, parentBinId);
    return true;
  });
}

std::unique_ptr<crl::Command<Project>> RenameBin(std::uint64_t binId, std::u16string name) {
  std::u16string trimmed = TrimWhitespace(name);
  if (trimmed.empty()) return nullptr;
  return Operation(u"Rename Folder", [binId, trimmed = std::move(trimmed)](Project& project) {
    return project.RenameBin(binId, trimmed);
  });
}

std::unique_ptr<crl::Command<Project>> MoveProjectItems(std::vector<std::uint64_t> mediaIds,
                                                        std::vector<std::uint64_t> sequenceIds,
                                                        std::vector<std::uint64_t> binIds,
                                                        std::uint64_t targetBinId) {
  if (mediaIds.empty() && sequenceIds.empty() && binIds.empty()) return nullptr;
  return std::make_unique<command_detail::ProjectEdit>(
      u"Move Project Items",
      [mediaIds = std::move(mediaIds), sequenceIds = std::move(sequenceIds),
       binIds = std::move(binIds), targetBinId](Project& project) {
        if (project.FindBin(targetBinId) == nullptr) return EditResult::Refused;
        for (std::uint64_t id : mediaIds) {
          if (project.FindMedia(id) == nullptr) return EditResult::Refused;
        }
        for (std::uint64_t id : sequenceIds) {
          if (project.FindSequence(id) == nullptr) return EditResult::Refused;
        }
        const std::uint64_t rootId = project.bins().front().id;
        for (std::uint64_t id : binIds) {
          if (project.FindBin(id) == nullptr || id == rootId ||
              AboveOrAt(project, id, targetBinId)) {
            return EditResult::Refused;
          }
        }
        bool moved = false;
        for (std::uint64_t id : mediaIds)
          moved = project.MoveMediaToBin(id, targetBinId) || moved;
        for (std::uint64_t id : sequenceIds)
          moved = project.MoveSequenceToBin(id, targetBinId) || moved;
        for (std::uint64_t id : binIds)
          moved = project.MoveBin(id, targetBinId) || moved;
        return moved ? EditResult::Applied : EditResult::NothingToChange;
      },
      false);
}

std::unique_ptr<crl::Command<Project>> RemoveProjectItems(std::vector<std::uint64_t> mediaIds,
                                                          std::vector<std::uint64_t> sequenceIds,
                                                          std::vector<std::uint64_t> binIds) {
  const std::size_t count = mediaIds.size() + sequenceIds.size() + binIds.size();
  if (count == 0) return nullptr;
  return Operation(
      count == 1 ? u"Delete Project Item" : u"Delete Project Items",
      [mediaIds = std::move(mediaIds), sequenceIds = std::move(sequenceIds),
       binIds = std::move(binIds)](Project& project) {
        return project.RemoveProjectItems(mediaIds, sequenceIds, binIds);
      },
      true);
}

std::unique_ptr<crl::Command<Project>> ReorderProjectItems(std::uint64_t binId,
                                                           std::vector<std::uint64_t> itemIds,
                                                           std::uint64_t beforeId) {
  if (itemIds.empty()) return nullptr;
  return Operation(u"Reorder Project Items",
                   [binId, itemIds = std::move(itemIds), beforeId](Project& project) {
                     return project.ReorderProjectItems(binId, itemIds, beforeId);
                   });
}

std::unique_ptr<crl::Command<Project>> AlignFreeformItemsToGrid(
    std::uint64_t binId, std::vector<std::uint64_t> itemIds) {
  return Operation(u"Align Freeform Items to Grid",
                   [binId, itemIds = std::move(itemIds)](Project& project) {
                     return project.AlignFreeformItemsToGrid(binId, itemIds);
                   });
}

std::unique_ptr<crl::Command<Project>> ResetFreeformItemsToGrid(
    std::uint64_t binId, std::vector<std::uint64_t> itemIds) {
  return Operation(u"Reset Freeform Items to Grid",
                   [binId, itemIds = std::move(itemIds)](Project& project) {
                     return project.ResetFreeformItemsToGrid(binId, itemIds);
                   });
}

std::unique_ptr<crl::Command<Project>> MoveFreeformItems(std::uint64_t binId,
                                                         std::vector<std::uint64_t> itemIds,
                                                         std::int32_t dx, std::int32_t dy) {
  if (itemIds.empty() || (dx == 0 && dy == 0)) return nullptr;
  return Operation(u"Move Freeform Items",
                   [binId, itemIds = std::move(itemIds), dx, dy](Project& project) {
                     return project.MoveFreeformItems(binId, itemIds, dx, dy);
                   });
}

std::unique_ptr<crl::Command<Project>> SetFreeformItemSize(std::uint64_t binId,
                                                           std::vector<std::uint64_t> itemIds,
                                                           FreeformItemSize size) {
  if (itemIds.empty()) return nullptr;
  return Operation(u"Set Freeform Clip Size",
                   [binId, itemIds = std::move(itemIds), size](Project& project) {
                     return project.SetFreeformItemSize(binId, itemIds, size);
                   });
}

std::unique_ptr<crl::Command<Project>> SaveFreeformLayout(std::uint64_t binId,
                                                          std::u16string name) {
  if (name.empty()) return nullptr;
  return Operation(u"Save Freeform Layout", [binId, name = std::move(name)](Project& project) {
    return project.SaveFreeformLayout(binId, name);
  });
}

std::unique_ptr<crl::Command<Project>> RestoreFreeformLayout(std::uint64_t binId,
                                                             std::u16string name) {
  if (name.empty()) return nullptr;
  return Operation(u"Restore Freeform Layout", [binId, name = std::move(name)](Project& project) {
    return project.RestoreFreeformLayout(binId, name);
  });
}

std::unique_ptr<crl::Command<Project>> DeleteFreeformLayout(std::uint64_t binId,
                                                            std::u16string name) {
  if (name.empty()) return nullptr;
  return Operation(u"Delete Freeform Layout", [binId, name = std::move(name)](Project& project) {
    return project.DeleteFreeformLayout(binId, name);
  });
}

}  // namespace rhv::project::commands
