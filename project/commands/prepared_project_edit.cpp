#include "project/commands/prepared_project_edit.h"

#include <utility>

#include "project/commands/edit_support.h"

namespace rhv::project::command_detail {

PreparedProjectEdit::PreparedProjectEdit(std::u16string label, Project prepared)
    : label_(std::move(label)), prepared_(std::move(prepared)) {}

bool PreparedProjectEdit::Apply(Project& project) {
  if (!applied_) {
    // A redo keeps the document from before the first apply.
    before_ = project;
    applied_ = true;
  }
  SwapProject(project, prepared_, before_);
  return true;
}

bool PreparedProjectEdit::Revert(Project& project) {
  if (!applied_) return false;
  SwapProject(project, before_, prepared_);
  return true;
}

std::unique_ptr<PreparedProjectEdit> MakePreparedProjectEdit(std::u16string label,
                                                             Project prepared) {
  return std::make_unique<PreparedProjectEdit>(std::move(label), std::move(prepared));
}

std::unique_ptr<PreparedProjectEdit> MakeCheckedPreparedProjectEdit(std::u16string label,
                                                                    Project prepared) {
  if (label.empty() || !prepared.IsValid()) return nullptr;
  return MakePreparedProjectEdit(std::move(label), std::move(prepared));
}

}  // namespace rhv::project::command_detail
