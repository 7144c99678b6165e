#pragma once

#include <memory>

#include "ui/controls/basic/button.h"
#include "ui/controls/testing/controls_fixture.h"
#include "ui/core/containers.h"

namespace crl::ui::testing {

// A window holding a focusable button behind an overlay dialog that covers the whole area.
class OverlayTest : public ControlsTest {
 protected:
  void ShowOver(std::shared_ptr<Element> dialog) {
    root = std::make_shared<AnchorPanel>();
    behind = std::make_shared<Button>(u"Behind");
    behind->focusable = true;
    behind->onClick = [this] { ++behindClicks; };
    ElementLayout corner;
    corner.anchored = true;
    corner.anchorMax[0] = corner.anchorMax[1] = 0;
    corner.offsets[0] = corner.offsets[1] = 4;
    corner.fixedSize[0] = 60;
    corner.fixedSize[1] = 24;
    behind->SetLayout(corner);
    ElementLayout whole;
    whole.anchored = true;
    dialog->SetLayout(whole);
    root->AddChild(behind);
    root->AddChild(dialog);
    Show(root, 800, 600);
    behind->Focus();
  }
  void Relayout() { window->Relayout(); }

  std::shared_ptr<AnchorPanel> root;
  std::shared_ptr<Button> behind;
  int behindClicks = 0;
};

}  // namespace crl::ui::testing
