#pragma once

#include <gtest/gtest.h>

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "project/commands/undo_stack.h"
#include "project/model/project.h"
#include "project/testing/document_checks.h"
#include "project/undo/command.h"

// Every undoable command is tested the same way. A table of cases per command family names,
// for each case, the command to run on a small document and what it must do:
//
//   const EditCase<SmallProject> kCases[] = {
//       {"moves the clip later", [](auto& d) { return MoveClip(d.sequenceId, d.clipId, 200); },
//        Applies{[](const auto& d) { return d.FindClip(d.clipId)->timelineStart; }, 200}},
//       {"refuses a clip that is not there", [](auto& d) { return MoveClip(d.sequenceId, 9, 0); },
//        Refuses{}},
//       {"changes nothing in place", [](auto& d) { return MoveClip(d.sequenceId, d.clipId, 0); },
//        ChangesNothing{}},
//   };
//   TEST(MoveClipTest, Cases) { CheckEdits(kCases); }
//
// Each case runs on a fresh document. An applied edit is read through one state function after
// the edit, after undo and after redo: it must give the edited value, then what it gave before
// the edit, then the edited value again; the document passes its consistency check at every
// step, is the same document as before once undone and the same as edited once redone. A
// refusal and a "nothing to change" leave the same document, add nothing to the history, and
// give the user exactly the expected sentence (none, unless a command or the editor context
// words it).
namespace rhv::project::testing {

using CommandPointer = std::unique_ptr<crl::Command<Project>>;

// Where checked commands run: a document with its undo history, as the editor context holds
// them. A fixture that is one (the editor context's own) is used as it is; any other fixture
// with a `project` member runs its commands through an UndoStack of its own (WithHistory).
template <typename Session>
concept EditSession = requires(Session& session, const Session& constSession,
                               CommandPointer command) {
  { constSession.Document() } -> std::convertible_to<const Project&>;
  { session.Execute(std::move(command)) } -> std::same_as<std::int32_t>;
  { session.Undo() } -> std::same_as<bool>;
  { session.Redo() } -> std::same_as<bool>;
  { session.HistoryCount() } -> std::convertible_to<std::uint64_t>;
  { session.Sentence() } -> std::convertible_to<std::u16string>;
};

// A fixture with the project's undo history beside its document. Commands that hand a sentence
// back through an out-parameter write it to `sentence`.
template <typename Fixture>
struct WithHistory : Fixture {
  UndoStack history{200};
  std::u16string sentence;

  const Project& Document() const { return this->project; }
  std::int32_t Execute(CommandPointer command) {
    // As the editor context pushes every command: wrapped, so its changed ranges are noted.
    if (command) command = std::make_unique<UndoStack::TrackedCommand>(std::move(command), history);
    return history.Push(this->project, std::move(command));
  }
  bool Undo() { return history.Undo(this->project); }
  bool Redo() { return history.Redo(this->project); }
  std::uint64_t HistoryCount() const { return history.Count(); }
  std::u16string Sentence() const { return sentence; }
};

// A history whose clock moves on 100 ms at each push, well inside the merge window, for tests
// of edits that fold into the one before them.
template <typename Fixture>
struct WithQuickHistory : WithHistory<Fixture> {
  std::uint64_t now = 1000;

  WithQuickHistory() {
    this->history.SetClock([this] { return now; });
  }
  WithQuickHistory(const WithQuickHistory&) = delete;
  WithQuickHistory& operator=(const WithQuickHistory&) = delete;

  // Pushes a command that must apply.
  void PushApplied(CommandPointer command) {
    EXPECT_EQ(this->Execute(std::move(command)), crl::kCommandApplied);
    now += 100;
  }
};

template <typename Fixture>
using SessionOf = std::conditional_t<EditSession<Fixture>, Fixture, WithHistory<Fixture>>;

// The steps of an applied edit at which its state is read.
enum class EditStep { Edited, Undone, Redone };

inline const char* StepName(EditStep step) {
  switch (step) {
    case EditStep::Edited:
      return "after the edit";
    case EditStep::Undone:
      return "after undo";
    default:
      return "after redo";
  }
}

// The edit applies: `read(document)` gives `edited` after the edit and after redo, and after
// undo what it gave before the edit.
template <typename Read, typename Value>
struct Applies {
  Read read;
  Value edited;
};
// Spelled out: clang before 17 does not deduce an aggregate's arguments by itself.
template <typename Read, typename Value>
Applies(Read, Value) -> Applies<Read, Value>;

// The edit is refused with this sentence (empty: none).
struct Refuses {
  std::u16string sentence;
};

// The edit has nothing to change; the sentence is what the user is told (empty: nothing).
struct ChangesNothing {
  std::u16string sentence;
};

// What a case expects; made from Applies, Refuses or ChangesNothing.
template <typename Session>
class Expected {
 public:
  using Check = std::function<void(const Session&, EditStep)>;

  template <typename Read, typename Value>
  Expected(Applies<Read, Value> applies)  // NOLINT: converting on purpose
      : outcome_(crl::kCommandApplied), prepare_([applies](const Session& before) -> Check {
          auto original = applies.read(before);
          return [applies, original](const Session& now, EditStep step) {
            const auto value = applies.read(now);
            if (step == EditStep::Undone) {
              EXPECT_EQ(value, original) << StepName(step);
            } else {
              EXPECT_EQ(value, applies.edited) << StepName(step);
            }
          };
        }) {}
  Expected(Refuses refuses)  // NOLINT: converting on purpose
      : outcome_(crl::kCommandRefused), sentence_(std::move(refuses.sentence)) {}
  Expected(ChangesNothing nothing)  // NOLINT: converting on purpose
      : outcome_(crl::kCommandNoChange), sentence_(std::move(nothing.sentence)) {}

  std::int32_t Outcome() const { return outcome_; }
  const std::u16string& Sentence() const { return sentence_; }
  // The state check of an applied edit, holding what the state function read before it.
  Check Prepare(const Session& before) const { return prepare_(before); }

 private:
  std::int32_t outcome_ = crl::kCommandRefused;
  std::u16string sentence_;
  std::function<Check(const Session&)> prepare_;
};

// One row of a command family's table: its name, the command it runs (built on the fresh
// document, which it may first set up further), what the command must do, and optionally what
// else must hold right after it ran (the editor context's counters, say).
template <typename Fixture>
struct EditCase {
  using Session = SessionOf<Fixture>;

  std::string name;
  std::function<CommandPointer(Session&)> command;
  Expected<Session> expected;
  std::function<void(const Session&)> also = {};
};

template <typename Fixture>
void CheckEdit(const EditCase<Fixture>& edit) {
  using Session = SessionOf<Fixture>;
  SCOPED_TRACE(edit.name);
  Session session;
  CommandPointer command = edit.command(session);
  const Project before = session.Document();
  ASSERT_FALSE(before->modified) << "a fixture starts as a document just opened";
  {
    SCOPED_TRACE("before the edit");
    ExpectConsistent(before);
  }
  const std::uint64_t count = session.HistoryCount();
  const Expected<Session>& expected = edit.expected;
  if (expected.Outcome() != crl::kCommandApplied) {
    ASSERT_EQ(session.Execute(std::move(command)), expected.Outcome());
    EXPECT_EQ(session.HistoryCount(), count) << "only applied edits enter the history";
    ExpectSameDocument(before, session.Document());
    EXPECT_EQ(session.Sentence(), expected.Sentence());
    if (edit.also) edit.also(session);
    return;
  }

  const auto check = expected.Prepare(session);
  const auto step = [&](EditStep at) {
    SCOPED_TRACE(StepName(at));
    ExpectConsistent(session.Document());
    check(session, at);
  };
  ASSERT_EQ(session.Execute(std::move(command)), crl::kCommandApplied);
  EXPECT_EQ(session.HistoryCount(), count + 1);
  EXPECT_TRUE(session.Document()->modified);
  step(EditStep::Edited);
  if (edit.also) edit.also(session);
  const Project edited = session.Document();
  ASSERT_TRUE(session.Undo());
  step(EditStep::Undone);
  ExpectSameDocument(before, session.Document());
  ASSERT_TRUE(session.Redo());
  step(EditStep::Redone);
  ExpectSameDocument(edited, session.Document());
}

// Checks every case of a table.
template <typename Cases>
void CheckEdits(const Cases& cases) {
  for (const auto& edit : cases)
    CheckEdit(edit);
}

}  // namespace rhv::project::testing
