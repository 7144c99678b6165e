#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/context/editor_context.h"
#include "project/clips/testing/timeline_units.h"
#include "project/commands/testing/edit_check.h"

// The editor context as the session of the edit check, for its own operations: a case hands
// the check an operation wrapped as a command, and the session runs the operation on the context
// instead of pushing the wrapper. What the check then reads (history, document, undo, redo,
// the user's sentence) is the context's.
namespace rhv::app::testing {

// Never applied itself: it only carries the operation to the session.
class ContextOperation final : public crl::Command<project::Project> {
 public:
  explicit ContextOperation(std::function<bool(EditorContext&)> run) : run_(std::move(run)) {}
  const std::u16string& Label() const override { return label_; }
  bool Apply(project::Project&) override { return false; }
  bool Revert(project::Project&) override { return false; }
  bool NoChange() const override { return false; }
  bool AffectsPlayback() const override { return false; }
  std::uint64_t MemoryCost() const override { return 1; }
  bool Run(EditorContext& context) const { return run_(context); }

 private:
  std::function<bool(EditorContext&)> run_;
  std::u16string label_ = u"Operation";
};

inline std::unique_ptr<crl::Command<project::Project>> Operation(
    std::function<bool(EditorContext&)> run) {
  return std::make_unique<ContextOperation>(std::move(run));
}

// What the edit check asks of its session, for any fixture that holds the context as `context`.
template <typename Fixture>
struct ContextSession : Fixture {
  // The document as the edit check compares it: without the sequences' playheads, which an
  // operation moves after its edit as the user's view and which undo leaves where they are.
  project::Project Document() const {
    project::Project document = this->context.Project();
    const bool modified = document->modified;
    for (const project::Sequence& sequence : this->context.Project().sequences()) {
      document.MutableSequence(sequence->id)->SetPlayhead(0);
    }
    document.SetModified(modified);
    return document;
  }
  std::int32_t Execute(std::unique_ptr<crl::Command<project::Project>> command) {
    const auto* operation = dynamic_cast<const ContextOperation*>(command.get());
    if (operation == nullptr) return this->context.ExecuteCommand(std::move(command));
    const std::uint64_t count = this->context.History().Count();
    const bool applied = operation->Run(this->context);
    EXPECT_EQ(applied, this->context.History().Count() > count)
        << "an operation answers true exactly when its edit entered the history";
    return applied ? crl::kCommandApplied : crl::kCommandRefused;
  }
  bool Undo() { return this->context.Undo(); }
  bool Redo() { return this->context.Redo(); }
  std::uint64_t HistoryCount() { return this->context.History().Count(); }
  // The status line, or nothing while it still reads "Ready".
  std::u16string Sentence() const {
    return this->context.Status() == u"Ready" ? std::u16string() : this->context.Status();
  }
  // A case's command step for an operation that answers as a command does (crl::kCommandApplied
  // when its edit applied).
  std::unique_ptr<crl::Command<project::Project>> Run(std::function<std::int32_t()> run) {
    return Operation(
        [run = std::move(run)](EditorContext&) { return run() == crl::kCommandApplied; });
  }
};

// A context of its own to start from: derived fixtures build their project and hand it over
// with Open.
struct ContextHolder {
  EditorContext context{nullptr};

  void Open(project::Project project) {
    project.SetModified(false);
    context.ReplaceProject(std::move(project));
  }
  // Setup that went through the context's own setters leaves the document as just opened.
  void Settle() { context.MutableProject().SetModified(false); }
};

using OperationSession = ContextSession<ContextHolder>;

// Recognition that is ready or not, counts the clips it was asked to recognise and stays busy
// once started.
class ScriptedRecognition final : public TranscriptionService {
 public:
  ScriptedRecognition(bool ready, std::shared_ptr<std::size_t> requested)
      : ready_(ready), requested_(std::move(requested)) {}
  bool IsReady() override { return ready_; }
  std::u16string UnavailableReason() override { return u"Speech recognition needs setup"; }
  media::SpeechLanguageMatch ResolveLanguage(std::u16string_view) override {
    media::SpeechLanguageMatch match;
    match.tag = u"en";
    return match;
  }
  void Start(std::vector<media::TranscriptionRequest> requests) override {
    *requested_ += requests.size();
    busy_ = true;
  }
  void Cancel() override {}
  void Reset() override { busy_ = false; }
  bool IsBusy() const override { return busy_; }
  std::vector<media::TranscriptionResult> TakeResults() override { return {}; }
  float Progress() const override { return 0.0f; }
  std::u16string StatusText() const override { return {}; }

 private:
  bool ready_;
  bool busy_ = false;
  std::shared_ptr<std::size_t> requested_;
};

// The active sequence's tracks as "V1 0+50 50+75 | A1 50+75": each track's name and its clips'
// starts and lengths in frames at 25 fps (ticks, marked "t", where not whole frames).
inline std::string TimelineText(const project::Project& project) {
  const project::Sequence* sequence = project.FindSequence(project->activeSequenceId);
  if (sequence == nullptr) return "no sequence";
  std::string text;
  const auto number = [](std::int64_t ticks) {
    return ticks % project::testing::kFrame == 0 ? std::to_string(ticks / project::testing::kFrame)
                                                 : std::to_string(ticks) + "t";
  };
  for (const auto* group : {&(*sequence)->videoTracks, &(*sequence)->audioTracks}) {
    for (const project::Track& track : *group) {
      if (!text.empty()) text += " | ";
      text += std::string(track->name.begin(), track->name.end());
      for (const project::ClipHandle& clip : *track->clips) {
        text += " " + number(clip->timelineStart) + "+" + number(clip->timelineDuration);
      }
    }
  }
  return text;
}

}  // namespace rhv::app::testing
