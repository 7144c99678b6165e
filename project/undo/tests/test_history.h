#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "project/undo/command_stack.h"

namespace crl::undo_test {

// A document whose state is the ids of the steps applied, in order, plus a journal of every
// apply and revert attempt ("+3", "-3", and "x+3" / "x-3" for refused ones).
struct Doc {
  std::vector<int> values;
  std::vector<std::string> journal;
  bool modified = false;
};

// How a test command behaves; reachable after the push through StepCommand::Script.
struct Script {
  bool failApply = false;
  bool noChange = false;
  bool failRevert = false;
  bool mergeable = false;
  bool affectsPlayback = false;
  std::uint64_t cost = 1;
};

// Appends its ids on apply and takes them off the end on revert. A revert that does not find its
// ids at the end means the history stepped out of order, which fails the test.
class StepCommand final : public Command<Doc> {
 public:
  StepCommand(int id, Script script, std::vector<int>* destroyed)
      : ids_{id}, script_(script), destroyed_(destroyed), label_(u"Step " + Digits(id)) {}
  ~StepCommand() override {
    if (destroyed_ != nullptr) destroyed_->push_back(ids_.front());
  }

  const std::u16string& Label() const override { return label_; }

  bool Apply(Doc& doc) override {
    if (script_.failApply) {
      doc.journal.push_back("x+" + std::to_string(ids_.front()));
      return false;
    }
    doc.journal.push_back("+" + std::to_string(ids_.front()));
    doc.values.insert(doc.values.end(), ids_.begin(), ids_.end());
    return true;
  }

  bool Revert(Doc& doc) override {
    if (script_.failRevert) {
      doc.journal.push_back("x-" + std::to_string(ids_.front()));
      return false;
    }
    doc.journal.push_back("-" + std::to_string(ids_.front()));
    const bool atEnd =
        doc.values.size() >= ids_.size() &&
        std::equal(ids_.begin(), ids_.end(), doc.values.end() - static_cast<long>(ids_.size()));
    EXPECT_TRUE(atEnd) << "reverted out of order: step " << ids_.front();
    if (!atEnd) return false;
    doc.values.resize(doc.values.size() - ids_.size());
    return true;
  }

  bool NoChange() const override { return script_.noChange; }
  bool AffectsPlayback() const override { return script_.affectsPlayback; }

  bool MergeWith(const Command<Doc>& other) override {
    const auto* step = dynamic_cast<const StepCommand*>(&other);
    if (!script_.mergeable || step == nullptr) return false;
    ids_.insert(ids_.end(), step->ids_.begin(), step->ids_.end());
    return true;
  }

  std::uint64_t MemoryCost() const override { return script_.cost; }

  Script& Behaviour() { return script_; }
  const std::vector<int>& Ids() const { return ids_; }

 private:
  static std::u16string Digits(int id) {
    const std::string text = std::to_string(id);
    return std::u16string(text.begin(), text.end());
  }

  std::vector<int> ids_;
  Script script_;
  std::vector<int>* destroyed_;
  std::u16string label_;
};

using Stack = CommandStack<Doc>;

// A history over a Doc with the modified-flag hooks wired to it and a clock the test moves.
class HistoryTest : public ::testing::Test {
 protected:
  HistoryTest() { Reset(0, 0); }

  void Reset(std::uint64_t maxCount, std::uint64_t memoryBudget) {
    stack = std::make_unique<Stack>(
        maxCount, memoryBudget, [](const Doc& d) { return d.modified; },
        [this](Doc& d, bool value) {
          ++modifiedWrites;
          d.modified = value;
        });
    stack->SetClock([this] { return now; });
  }

  std::unique_ptr<StepCommand> Make(int id, Script script = {}) {
    return std::make_unique<StepCommand>(id, script, &destroyed);
  }

  std::int32_t Push(int id, Script script = {}) { return stack->Push(doc, Make(id, script)); }

  // Pushes the ids far enough apart that none of them can merge.
  void PushApart(std::initializer_list<int> ids) {
    for (int id : ids) {
      now += 10'000;
      ASSERT_EQ(Push(id), kCommandApplied);
    }
  }

  StepCommand& At(std::size_t index) {
    return dynamic_cast<StepCommand&>(*stack->Commands().at(index));
  }

  // The positions at which the history reports the document as unmodified, found by walking
  // every position; ends where it started.
  std::vector<std::uint64_t> UnmodifiedPositions() {
    const std::uint64_t start = stack->Position();
    std::vector<std::uint64_t> found;
    for (std::uint64_t target = 0; target <= stack->Count(); ++target) {
      EXPECT_TRUE(stack->MoveTo(doc, target));
      if (!doc.modified) found.push_back(target);
    }
    EXPECT_TRUE(stack->MoveTo(doc, start));
    return found;
  }

  Doc doc;
  std::uint64_t now = 1'000'000;
  int modifiedWrites = 0;
  std::vector<int> destroyed;
  std::unique_ptr<Stack> stack;
};

}  // namespace crl::undo_test
