#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/context/editor_context.h"
#include "platform/text/text_conversion.h"
#include "project/commands/edits.h"

namespace rhv::app {
namespace {

std::filesystem::path PathOf(const std::u16string& path) {
  return std::filesystem::path(crl::platform::NarrowText(path));
}

}  // namespace

void EditorContext::DeleteTakeFiles(const std::vector<std::u16string>& files,
                                    const std::u16string& extraPath) {
  std::error_code ignored;
  for (const std::u16string& file : files) {
    if (!file.empty()) std::filesystem::remove(PathOf(file), ignored);
  }
  // remove() takes a folder only when it is empty, which is what is wanted here.
  if (!extraPath.empty()) std::filesystem::remove(PathOf(extraPath), ignored);
}

bool EditorContext::CanDiscardTake(std::u16string_view label, std::uint64_t generation,
                                   std::uint64_t historyIndex, std::uint64_t historySize,
                                   const std::vector<std::uint64_t>& mediaIds,
                                   std::u16string* reason) const {
  if (reason != nullptr) reason->clear();
  const auto refuse = [reason](std::u16string_view text) {
    if (reason != nullptr) *reason = text;
    return false;
  };
  if (!mediaIds.empty() && generation != generation_) {
    return refuse(u"This take belongs to a project that is no longer open. Its files are kept.");
  }
  const auto& commands = history_.Commands();
  const bool labelled = historyIndex >= 1 && historyIndex <= commands.size() &&
                        commands[historyIndex - 1]->Label() == label;
  const std::uint64_t position = history_.Position();
  if (historyIndex == historySize && historySize == history_.Count() && labelled &&
      (position == historyIndex || position + 1 == historyIndex)) {
    return true;
  }
  std::vector<std::uint64_t> present;
  for (const std::uint64_t id : mediaIds) {
    if (project_.FindMedia(id) != nullptr) present.push_back(id);
  }
  if (present.empty()) {
    if (labelled && position < historyIndex) return refuse(u"Redo to the take, then Discard it.");
    return true;
  }
  const project::DeletionBlock block = project_.AnalyzeDeletion(present, {}, {}).blockReason;
  if (block == project::DeletionBlock::kLockedTrack) {
    return refuse(u"Unlock the take's track to discard it.");
  }
  if (block != project::DeletionBlock::kNone) {
    return refuse(u"The take cannot be removed from the current project state.");
  }
  return true;
}

bool EditorContext::DiscardTake(std::u16string_view label, std::uint64_t generation,
                                std::uint64_t historyIndex, std::uint64_t historySize,
                                const std::vector<std::uint64_t>& mediaIds,
                                const std::vector<std::u16string>& files,
                                const std::u16string& folder, std::u16string* reason) {
  if (!CanDiscardTake(label, generation, historyIndex, historySize, mediaIds, reason)) {
    return false;
  }
  // The project file on disk may still hold the take even when the history lets it go:
  // closing without saving would leave that file pointing at deleted media. Its files are
  // deleted only when the saved document does not use them.
  std::vector<std::u16string> paths = files;
  if (!folder.empty()) paths.push_back(folder);
  const auto deleteFiles = [&] {
    if (history_.SavedDocument()->MayDeleteFiles(mediaIds, paths)) DeleteTakeFiles(files, folder);
  };

  const auto& commands = history_.Commands();
  const bool found = historyIndex > 0 && commands.size() >= historyIndex &&
                     commands[historyIndex - 1]->Label() == label;
  if (found && historyIndex == historySize && historySize == history_.Count()) {
    const std::uint64_t position = history_.Position();
    if (position == historyIndex) {
      if (!DropLastTakeCommand(label)) return false;
      deleteFiles();
      return true;
    }
    if (position + 1 == historyIndex) {
      CaptureHistoryViewState();
      if (!DiscardHistoryFrom(position)) return false;
      selectionHistory_.resize(history_.Count() + 1);
      SetStatus(u"Discarded take");
      RaiseEvent(EditorEvent::ProjectChanged);
      NotifySelectionChanged();
      RaiseEvent(EditorEvent::SourceViewerChanged);
      RaiseEvent(EditorEvent::ProgramViewerChanged);
      deleteFiles();
      return true;
    }
  }

  std::vector<std::uint64_t> present;
  for (const std::uint64_t id : mediaIds) {
    if (project_.FindMedia(id) != nullptr) present.push_back(id);
  }
  if (!present.empty() || found) {
    auto edit = std::make_unique<project::TakeDiscardEdit>(label, std::move(present), files,
                                                           folder, history_.SavedDocument());
    const bool applied =
        ExecuteCommand(std::move(edit), u"The take could not be discarded") == crl::kCommandApplied;
    if (applied) {
      SetStatus(u"Discarded take");
    } else if (reason != nullptr && reason->empty()) {
      *reason = u"The take could not be discarded from the current project state.";
    }
    return applied;
  }
  deleteFiles();
  SetStatus(u"Discarded take");
  return true;
}

bool EditorContext::DropLastTakeCommand(std::u16string_view label) {
  const auto& commands = history_.Commands();
  const std::u16string newest = commands.empty() ? std::u16string() : commands.back()->Label();
  if (history_.Position() != history_.Count() || newest != label) return false;
  CaptureHistoryViewState();
  history_.ResetPendingRanges();
  if (history_.GroupDepth() > 0 || history_.Count() == 0 ||
      history_.Position() != history_.Count() ||
      !history_.DiscardFrom(project_, history_.Count() - 1)) {
    return false;
  }
  AnnounceHistoryChange();
  return true;
}

bool EditorContext::DiscardHistoryFrom(std::uint64_t position) {
  history_.ResetPendingRanges();
  return history_.DiscardFrom(project_, position);
}

void EditorContext::AnnounceHistoryChange() {
  ++revisions_.edit;
  ++revisions_.historyEdit;
  if (history_.LastAffectsPlayback()) InvalidatePlayback(false);
  RestoreHistoryViewState(history_.Position());
  selectionHistory_.resize(history_.Count() + 1);
  PruneStaleReferences();
  SetStatus(u"Discarded take");
  RaiseEvent(EditorEvent::ProjectChanged);
  NotifySelectionChanged();
  RaiseEvent(EditorEvent::SourceViewerChanged);
  RaiseEvent(EditorEvent::ProgramViewerChanged);
}

bool EditorContext::RequestTransactionalMediaImport(std::vector<std::u16string> files,
                                                    std::uint64_t binId, std::u16string label,
                                                    ImportCommandBuilder build,
                                                    ImportCompletion done,
                                                    std::u16string trailingText) {
  if (transactionalImport_) {
    transactionalImport_(std::move(files), binId, std::move(label), std::move(build),
                         std::move(done), std::move(trailingText));
    return true;
  }
  if (!mediaImport_) return false;
  mediaImport_(std::move(files), binId,
               [this, build = std::move(build), done = std::move(done)](
                   std::vector<std::uint64_t> ids) {
                 std::u16string error;
                 std::unique_ptr<crl::Command<project::Project>> command;
                 if (build) command = build(project_, ids, error);
                 if (!command) return;
                 const std::u16string refusal =
                     error.empty() ? u"The imported media could not be placed" : error;
                 if (ExecuteCommand(std::move(command), refusal) == crl::kCommandApplied && done) {
                   done(std::move(ids));
                 }
               });
  return true;
}

}  // namespace rhv::app
