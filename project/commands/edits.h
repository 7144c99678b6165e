#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "project/model/project.h"
#include "project/commands/changed_ranges.h"
#include "project/undo/command.h"

namespace rhv::project {

// Keeps a sequence's active tracks on usable tracks: an active id that names an unlocked track
// of its kind stays; otherwise the first targeted unlocked track, else the first unlocked one,
// else 0. Detaches the sequence.
void RepairActiveTrack(Sequence& sequence);

// What the project file on disk holds, as far as the history knows: the document as last read
// from or written to it. Commands that delete files when they leave the history ask it whether
// the file still refers to them. Shared between the history and such commands, UI thread only.
class SavedDocumentState {
 public:
  // The document now in the file (after opening or saving).
  void Record(const Project& saved) { saved_ = saved; }
  // The file's content is not known (a project restored from a recovery copy): nothing may be
  // deleted on the strength of it.
  void Forget() { saved_.reset(); }
  // While set, commands keep their files whatever the file holds: the project is being closed
  // with changes that were not saved.
  void SetKeepFiles(bool keep) { keepFiles_ = keep; }

  // True only when the file's document is known and uses none of the media ids or paths.
  bool MayDeleteFiles(const std::vector<std::uint64_t>& mediaIds,
                      const std::vector<std::u16string>& paths) const;

 private:
  std::optional<Project> saved_;
  bool keepFiles_ = false;
};

namespace command_detail {

// A mutator's answer.
enum class EditResult : std::int32_t {
  Refused = 0,
  Applied = 1,
  NothingToChange = 2,
};

// Undo and redo replace the document by a snapshot; these carry into it the state that changed
// outside the edit since (track targeting and active tracks, media availability and analysis)
// by the three-way rule: a value on which `restored` and `other` agree, and that `replaced`
// has changed, takes `replaced`'s value.
void CarrySequenceViewState(Project& restored, const Project& other, const Project& replaced);
void CarryMediaState(Project& restored, const Project& other, const Project& replaced);

// The part of a sequence that sequence edits change and undo restores.
struct SequenceSnapshot {
  std::vector<Track> videoTracks;
  std::vector<Track> transcriptTracks;
  std::vector<Track> audioTracks;
  std::shared_ptr<const std::vector<Marker>> markers;
  std::shared_ptr<const std::vector<TranscriptGroup>> transcriptGroups;
  SequenceActiveTracks activeTracks;
  std::u16string transcriptLocale;
  SequenceCaptions captions;
  std::optional<TranscriptRules> readingRules;
  std::int64_t inPoint = kUnsetTick;
  std::int64_t outPoint = kUnsetTick;
  std::int64_t workAreaIn = 0;
  std::int64_t workAreaOut = 0;

  static SequenceSnapshot Of(const Sequence& sequence);
};

// Whole-project edit: runs its mutator once, then swaps snapshots of the whole project.
class ProjectEdit : public crl::Command<Project> {
 public:
  using Mutator = std::function<EditResult(Project&)>;

  ProjectEdit(std::u16string label, Mutator mutator, bool affectsPlayback);

  const std::u16string& Label() const override { return label_; }
  bool Apply(Project& project) override;
  bool Revert(Project& project) override;
  bool NoChange() const override { return noChange_; }
  bool AffectsPlayback() const override { return affectsPlayback_; }
  bool MergeWith(const crl::Command<Project>&) override { return false; }
  std::uint64_t MemoryCost() const override { return 16; }

 protected:
  std::u16string label_;
  Mutator mutator_;
  bool appliedOnce_ = false;
  bool noChange_ = false;
  bool affectsPlayback_ = false;
  Project before_;
  Project after_;
};

// Edit of one sequence: runs its mutator once on the detached project and sequence, then swaps
// snapshots of the sequence's editable state and reports the stretch it changed.
class SequenceEdit : public crl::Command<Project>, public PlaybackScopedCommand {
 public:
  using Mutator = std::function<EditResult(Project&, Sequence&)>;

  SequenceEdit(std::u16string label, std::uint64_t sequenceId, Mutator mutator,
               bool affectsPlayback);

  const std::u16string& Label() const override { return label_; }
  bool Apply(Project& project) override;
  bool Revert(Project& project) override;
  bool NoChange() const override { return noChange_; }
  bool AffectsPlayback() const override { return affectsPlayback_; }
  bool MergeWith(const crl::Command<Project>&) override { return false; }
  std::uint64_t MemoryCost() const override;
  // The one clip the edit is about, or 0; a clip narrows the reported scope to its stretch.
  virtual std::uint64_t ScopedClipId() const { return 0; }

  std::uint64_t SequenceId() const { return sequenceId_; }

 protected:
  // Scope of the edit on the sequence as it is now.
  ChangedRanges ComputeScope(const Sequence& sequence) const;

  std::u16string label_;
  std::uint64_t sequenceId_ = 0;
  Mutator mutator_;
  bool appliedOnce_ = false;
  bool noChange_ = false;
  bool affectsPlayback_ = false;
  SequenceSnapshot before_;
  SequenceSnapshot after_;
};

}  // namespace command_detail

// Discards a capture take: removes the media it added (with their uses) and, once the discard
// can no longer be undone and the project file does not use them, deletes its recorded files.
class TakeDiscardEdit : public crl::Command<Project> {
 public:
  // Without a saved-document state the files are never deleted.
  TakeDiscardEdit(std::u16string_view takeName, std::vector<std::uint64_t> mediaIds,
                  std::vector<std::u16string> files, std::u16string extraPath,
                  std::shared_ptr<const SavedDocumentState> savedDocument);
  ~TakeDiscardEdit() override;

  const std::u16string& Label() const override { return label_; }
  bool Apply(Project& project) override;
  bool Revert(Project& project) override;
  bool NoChange() const override { return false; }
  bool AffectsPlayback() const override { return true; }
  bool MergeWith(const crl::Command<Project>&) override { return false; }
  std::uint64_t MemoryCost() const override { return 16; }

  bool Discarded() const { return discarded_; }

 private:
  std::u16string label_;
  std::vector<std::uint64_t> mediaIds_;
  std::vector<std::u16string> files_;
  std::u16string extraPath_;
  Project before_;
  Project after_;
  bool appliedOnce_ = false;
  bool discarded_ = false;
  std::shared_ptr<const SavedDocumentState> savedDocument_;
};

}  // namespace rhv::project
