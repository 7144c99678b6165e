#pragma once

#include <cstdint>
#include <memory>

#include "ui/core/element.h"

namespace crl::ui {

// One numbered user action of a control whose callbacks may destroy, disable, hide or move it:
// it keeps the control alive, raises the control's interaction generation and records where the
// control is shown. After the callbacks, Current() says whether the action still stands.
class UserAction {
 public:
  UserAction(Element& control, uint64_t& generation);

  // The generation is unchanged, the control and its ancestors are enabled and visible, and it is
  // still shown where it was (or, shown nowhere before, still nowhere).
  bool Current() const;
  uint64_t Number() const { return number_; }

 private:
  Element& control_;
  std::shared_ptr<Element> keep_;  // empty for a control that is not shared-owned
  uint64_t& generation_;
  uint64_t number_;
  RootToken scope_;
};

}  // namespace crl::ui
