#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/context/editor_context.h"
#include "project/commands/testing/edit_check.h"

// The edit checks for the editor context's own operations, which build and run their commands
// themselves: a case's command step stores the operation, and the check's execute runs it and
// answers how it ended. Undo and redo are the context's, so the whole road a user takes is
// checked: the document after the edit, after undo and after redo, or left alone on refusal
// with exactly the status sentence the operation posted.
namespace rhv::app::testing {

template <typename Fixture>
struct OperationSession : Fixture {
  // Answers crl::kCommandApplied, kCommandNoChange or kCommandRefused.
  std::function<std::int32_t()> operation;

  const project::Project& Document() const { return this->context.Project(); }
  std::int32_t Execute(std::unique_ptr<crl::Command<project::Project>> command) {
    if (!operation) return this->context.ExecuteCommand(std::move(command));
    return std::exchange(operation, {})();
  }
  bool Undo() { return this->context.Undo(); }
  bool Redo() { return this->context.Redo(); }
  std::uint64_t HistoryCount() { return this->context.History().Count(); }
  std::u16string Sentence() const {
    return this->context.Status() == u"Ready" ? std::u16string() : this->context.Status();
  }
  // A case's command step: the operation to check, and no command of its own.
  std::unique_ptr<crl::Command<project::Project>> Run(std::function<std::int32_t()> run) {
    operation = std::move(run);
    return nullptr;
  }
};

}  // namespace rhv::app::testing
