#include <utility>

#include "project/commands/edit_support.h"

namespace rhv::project::command_detail {

ProjectEdit::ProjectEdit(std::u16string label, Mutator mutator, bool affectsPlayback)
    : label_(std::move(label)), mutator_(std::move(mutator)), affectsPlayback_(affectsPlayback) {}

bool ProjectEdit::Apply(Project& project) {
  noChange_ = false;
  if (appliedOnce_) {
    SwapProject(project, after_, before_);
    return true;
  }
  before_ = project;
  const EditResult result = mutator_ ? mutator_(project) : EditResult::Refused;
  if (result == EditResult::Applied) {
    if (!project.IsValid()) {
      RestoreProject(project, before_);
      before_ = Project();
      return false;
    }
    after_ = project;
    appliedOnce_ = true;
    return true;
  }
  RestoreProject(project, before_);
  before_ = Project();
  noChange_ = result == EditResult::NothingToChange;
  return false;
}

bool ProjectEdit::Revert(Project& project) {
  if (!appliedOnce_) return false;
  SwapProject(project, before_, after_);
  return true;
}

}  // namespace rhv::project::command_detail
