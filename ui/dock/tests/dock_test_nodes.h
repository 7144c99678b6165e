#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ui/dock/dock_node.h"

namespace crl::ui::dock {

// A tab group of the panels named, the one at `active` in front.
inline DockNodePtr Tabs(std::vector<std::u16string> ids, int32_t active = 0) {
  return DockNode::MakeTabs(std::move(ids), active);
}

}  // namespace crl::ui::dock
