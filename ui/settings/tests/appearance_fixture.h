#pragma once

#include "platform/language/ui_language.h"
#include "ui/controls/testing/controls_fixture.h"
#include "ui/decorations/decoration_catalog.h"
#include "ui/theme/theme_presets.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui::testing {

// A controls fixture that puts the process-wide appearance back as it was at start after each
// test: theme, accent, wallpaper, gutters, tab strip, scale and language.
class AppearanceTest : public ControlsTest {
 protected:
  AppearanceTest() { ResetAppearance(); }
  ~AppearanceTest() override { ResetAppearance(); }
  static void ResetAppearance() {
    SetTheme("default");
    SetDecoration("");
    SetDockGutters(false);
    SetBareDockTabStrip(false);
    SetUiScale(1.0f);
    platform::SetLanguageSetting(u"en");
  }
};

}  // namespace crl::ui::testing
