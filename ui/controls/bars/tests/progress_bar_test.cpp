#include "ui/controls/bars/progress_bar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ui/controls/testing/controls_fixture.h"
#include "ui/core/motion.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

class ProgressBarTest : public testing::ControlsTest {
 protected:
  ProgressBarTest() {
    bar = std::make_shared<ProgressBar>();
    Show(bar, 300, 20);
    bar->Arrange({0, 0, 200, 4});
  }
  std::shared_ptr<ProgressBar> bar;
};

TEST_F(ProgressBarTest, RisesEaseAndFallsJump) {
  SetAnimationsEnabled(true);
  bar->SetValue(0.3f);
  for (int i = 0; i < 3; ++i) bar->Advance(0.1);  // steps are capped at 0.1 s
  EXPECT_FALSE(bar->shown.running);
  EXPECT_FLOAT_EQ(bar->ShownValue(), 0.3f);
  bar->SetValue(0.8f);
  EXPECT_TRUE(bar->shown.running);
  EXPECT_LT(bar->shown.current, 0.8f);
  bar->Advance(0.08);
  EXPECT_GT(bar->shown.current, 0.3f);
  EXPECT_LT(bar->shown.current, 0.8f);
  bar->SetValue(0.3f);
  EXPECT_FALSE(bar->shown.running);
  EXPECT_FLOAT_EQ(bar->ShownValue(), 0.3f);
  bar->SetValue(NAN);
  EXPECT_EQ(bar->value, 1);
}

TEST_F(ProgressBarTest, TheSweepRunsOnlyWhileIndeterminateAndShown) {
  SetAnimationsEnabled(true);
  bar->SetIndeterminate(true);
  EXPECT_TRUE(bar->Registered());
  EXPECT_TRUE(bar->Advance(0.6));
  EXPECT_NEAR(bar->phase, 0.5f, 1e-6);
  bar->Advance(0.6);
  EXPECT_NEAR(bar->phase, 1.0f, 1e-6) << "wraps into (0, 1]";
  bar->SetVisible(false);
  EXPECT_FALSE(bar->Advance(0.1));
  bar->SetVisible(true);
  bar->SetIndeterminate(false);
  EXPECT_EQ(bar->phase, 0);
}

}  // namespace
}  // namespace crl::ui
