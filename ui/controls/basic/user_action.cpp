#include "ui/controls/basic/user_action.h"

namespace crl::ui {

UserAction::UserAction(Element& control, uint64_t& generation)
    : control_(control),
      keep_(control.weak_from_this().lock()),
      generation_(generation),
      number_(++generation),
      scope_(control.CaptureRootToken()) {}

bool UserAction::Current() const {
  if (generation_ != number_) return false;
  if (!control_.IsEnabledInTree() || !control_.IsVisibleInTree()) return false;
  if (scope_.window || scope_.host) return control_.IsRootTokenCurrent(scope_);
  return !control_.Window() && !control_.HostOf();
}

}  // namespace crl::ui
