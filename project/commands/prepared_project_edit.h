#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project::command_detail {

// Installs a whole document worked out beforehand (on a private copy, or on a worker from a
// snapshot) as one undo step. It runs no mutator and checks nothing when applied: whoever
// prepared the document answers for it. Undo puts back the document as it was at the first
// apply; ids issued in between are never issued again. Never merges.
class PreparedProjectEdit : public crl::Command<Project> {
 public:
  PreparedProjectEdit(std::u16string label, Project prepared);

  const std::u16string& Label() const override { return label_; }
  bool Apply(Project& project) override;
  bool Revert(Project& project) override;
  bool NoChange() const override { return false; }
  bool AffectsPlayback() const override { return true; }
  bool MergeWith(const crl::Command<Project>&) override { return false; }
  std::uint64_t MemoryCost() const override { return 16; }

 private:
  std::u16string label_;
  Project before_;
  Project prepared_;
  bool applied_ = false;
};

// Checks nothing.
std::unique_ptr<PreparedProjectEdit> MakePreparedProjectEdit(std::u16string label,
                                                             Project prepared);
// Null unless the label is not empty and the prepared document passes the model's consistency
// check.
std::unique_ptr<PreparedProjectEdit> MakeCheckedPreparedProjectEdit(std::u16string label,
                                                                    Project prepared);

}  // namespace rhv::project::command_detail
