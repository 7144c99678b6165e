#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "project/bins/bin.h"
#include "project/model/project.h"
#include "project/undo/command.h"

// The project panel's folders (bins), the items filed in them and their freeform canvases. An
// empty result means the arguments leave nothing to do.
namespace rhv::project::commands {

// A folder in the parent (0: the root folder); the name is trimmed, and a blank one gives nothing.
std::unique_ptr<crl::Command<Project>> CreateBin(std::uint64_t parentBinId, std::u16string name);
std::unique_ptr<crl::Command<Project>> RenameBin(std::uint64_t binId, std::u16string name);
// Refused when anything listed is missing, or a folder would go into itself or its own
// subfolders, or is the root folder; nothing to change when everything is there already.
std::unique_ptr<crl::Command<Project>> MoveProjectItems(std::vector<std::uint64_t> mediaIds,
                                                        std::vector<std::uint64_t> sequenceIds,
                                                        std::vector<std::uint64_t> binIds,
                                                        std::uint64_t targetBinId);
// Deletes the items, folders with what they hold, and the clips that use them. Refused when it
// would leave no sequence, or a locked track holds a clip that uses what goes.
std::unique_ptr<crl::Command<Project>> RemoveProjectItems(std::vector<std::uint64_t> mediaIds,
                                                          std::vector<std::uint64_t> sequenceIds,
                                                          std::vector<std::uint64_t> binIds);
// Moves the icons, as one block in their present order, before the anchor (0: to the end).
std::unique_ptr<crl::Command<Project>> ReorderProjectItems(std::uint64_t binId,
                                                           std::vector<std::uint64_t> itemIds,
                                                           std::uint64_t beforeId);

// Freeform canvas of one folder; an empty id list means every item where noted.
std::unique_ptr<crl::Command<Project>> AlignFreeformItemsToGrid(std::uint64_t binId,
                                                                std::vector<std::uint64_t> itemIds);
std::unique_ptr<crl::Command<Project>> ResetFreeformItemsToGrid(std::uint64_t binId,
                                                                std::vector<std::uint64_t> itemIds);
std::unique_ptr<crl::Command<Project>> MoveFreeformItems(std::uint64_t binId,
                                                         std::vector<std::uint64_t> itemIds,
                                                         std::int32_t dx, std::int32_t dy);
std::unique_ptr<crl::Command<Project>> SetFreeformItemSize(std::uint64_t binId,
                                                           std::vector<std::uint64_t> itemIds,
                                                           FreeformItemSize size);
std::unique_ptr<crl::Command<Project>> SaveFreeformLayout(std::uint64_t binId, std::u16string name);
std::unique_ptr<crl::Command<Project>> RestoreFreeformLayout(std::uint64_t binId,
                                                             std::u16string name);
std::unique_ptr<crl::Command<Project>> DeleteFreeformLayout(std::uint64_t binId,
                                                            std::u16string name);

}  // namespace rhv::project::commands
