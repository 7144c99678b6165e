#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/context/command_origin.h"
#include "project/model/project.h"
#include "project/commands/undo_stack.h"

namespace rhv::app {

enum class EditorEvent : std::int32_t {
  Document = 0,
  Selection = 1,
  SourceViewer = 2,
  ProgramViewer = 3,
};

// The part of the editor's selection that edits can invalidate.
struct SelectionState {
  std::uint64_t activeSequenceId = 0;
  std::vector<std::uint64_t> selectedClipIds;

  friend bool operator==(const SelectionState&, const SelectionState&) = default;
};

// Owns the open project and its undo history; the one road by which edits enter the history.
// UI thread only.
class EditorContext {
 public:
  static constexpr std::uint64_t kHistoryLimit = 200;

  // The start-up project: one empty "Sequence 01" (25 fps, 1920 x 1080, 48 kHz), not modified.
  // `trace` replaces the process-wide command-origin trace (tests); null uses it.
  explicit EditorContext(CommandOriginTrace* trace = nullptr);
  // Closing keeps the files of discarded takes when the project has unsaved changes.
  ~EditorContext();
  EditorContext(const EditorContext&) = delete;
  EditorContext& operator=(const EditorContext&) = delete;

  const project::Project& Project() const { return project_; }
  project::Project& MutableProject() { return project_; }
  project::UndoStack& History() { return history_; }

  // Answers crl::kCommandApplied, kCommandNoChange or kCommandRefused.
  std::int32_t ExecuteCommand(std::unique_ptr<crl::Command<project::Project>> command,
                              std::u16string_view refusalText = {},
                              std::u16string_view noChangeText = {});

  void ReplaceProject(project::Project project);

  SelectionState CaptureSelectionState() const;
  void RecordSelectionHistory(std::uint64_t oldPosition, std::uint64_t oldCount,
                              const SelectionState& state);
  void PruneSelection();
  void InvalidatePlayback(bool everything);
  void RaiseEvent(EditorEvent event);
  void Subscribe(EditorEvent event, std::function<void()> callback);
  void SetStatus(std::u16string text) { status_ = std::move(text); }
  void AfterEdit(const std::u16string& label);
  bool DiscardTake(std::u16string_view takeName, std::vector<std::uint64_t> mediaIds,
                   std::vector<std::u16string> files, std::u16string extraPath);
  bool CanEditSourceIntoSequence(std::u16string* message) const;

  void SetSelectedClipIds(std::vector<std::uint64_t> ids) { selectedClipIds_ = std::move(ids); }
  const std::vector<std::uint64_t>& SelectedClipIds() const { return selectedClipIds_; }
  // The sequence open in the source viewer, 0 for none.
  void SetSourceSequenceId(std::uint64_t id) { sourceSequenceId_ = id; }
  const std::u16string& Status() const { return status_; }
  const std::vector<SelectionState>& SelectionHistory() const { return selectionHistory_; }

  struct Revisions {
    std::uint64_t edit = 0;
    std::uint64_t historyEdit = 0;
    std::uint64_t trimmedCommands = 0;
    std::uint64_t playheadChanges = 0;
    std::uint64_t playbackChanges = 0;
    std::uint64_t activeSequence = 0;
    std::uint64_t frame = 0;
    std::uint64_t secondaryViewer = 0;
    std::uint64_t audioEffects = 0;
  };
  const Revisions& Counters() const { return revisions_; }
  // The clips whose audio levels the last edit asked to refresh.
  const std::vector<std::uint64_t>& LevelRefreshClipIds() const { return levelRefresh_; }

 private:
  const project::Sequence* ActiveSequence() const;
  void ClearHistory();

  project::Project project_;
  project::UndoStack history_{kHistoryLimit};
  CommandOriginTrace* trace_;
  std::vector<std::uint64_t> selectedClipIds_;
  std::uint64_t sourceSequenceId_ = 0;
  std::vector<SelectionState> selectionHistory_;
  std::u16string status_;
  Revisions revisions_;
  std::vector<std::uint64_t> levelRefresh_;
  std::vector<std::vector<std::function<void()>>> subscribers_ =
      std::vector<std::vector<std::function<void()>>>(4);
};

}  // namespace rhv::app
