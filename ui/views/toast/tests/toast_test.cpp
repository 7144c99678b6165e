#include "ui/views/toast/toast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/element_host.h"
#include "ui/render/recording_renderer.h"
#include "ui/theme/style.h"
#include "ui/views/testing/call_list.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

class ToastTest : public ::testing::Test {
 protected:
  ToastTest() {
    ApplyStyle(DefaultThemeStyle());
    SetMotionOverride(1);
    host.SetRoot(toast);
  }
  ~ToastTest() override { SetMotionOverride(0); }
  // Advances in frames of 10 ms until `seconds` after Show; whether the toast still runs.
  bool RunTo(double seconds) {
    bool running = true;
    while (running && toast->Elapsed() < seconds - 1e-6) running = toast->Advance(0.01);
    return running;
  }
  std::vector<std::string> PaintCalls() {
    renderer.TakeCalls();
    toast->PaintBackground(renderer);
    toast->OnPaint(renderer);
    return renderer.TakeCalls();
  }

  std::shared_ptr<int> owner = std::make_shared<int>(0);
  ElementHost host{owner};
  std::shared_ptr<Toast> toast = std::make_shared<Toast>();
  RecordingRenderer renderer;
};

TEST_F(ToastTest, FadesInStaysFadesOutAndHides) {
  EXPECT_FALSE(toast->visible);
  EXPECT_EQ(toast->automationId, u"Toast");
  toast->Show(u"Video copied to clipboard!");
  EXPECT_TRUE(toast->visible);
  EXPECT_TRUE(toast->Registered());
  EXPECT_EQ(toast->accessibleName, u"Video copied to clipboard!");
  EXPECT_EQ(host.announcements, (std::vector<std::u16string>{u"Video copied to clipboard!"}));
  struct Case {
    double at, opacity;
  };
  EXPECT_FLOAT_EQ(toast->opacity, 0);
  for (const Case& c : {Case{0.06, 0.5}, Case{0.12, 1}, Case{1.5, 1}, Case{2.52, 1}, Case{2.66, 0.5}}) {
    ASSERT_TRUE(RunTo(c.at)) << c.at;
    EXPECT_NEAR(toast->opacity, c.opacity, 1e-3) << c.at;
  }
  ASSERT_TRUE(RunTo(2.79));
  EXPECT_FALSE(RunTo(2.81));  // the first frame at or after 2.8 s
  EXPECT_FALSE(toast->visible);
  EXPECT_FALSE(toast->Active());
  EXPECT_FALSE(toast->Advance(0.01));
}

TEST_F(ToastTest, WithoutMotionItStaysOpaqueAndStillAndStillHides) {
  SetMotionOverride(2);
  toast->Show(u"Saved");
  EXPECT_FLOAT_EQ(toast->opacity, 1);
  ASSERT_TRUE(RunTo(2.7));
  EXPECT_FLOAT_EQ(toast->opacity, 1);
  EXPECT_FLOAT_EQ(toast->Phase(), 0);
  EXPECT_FALSE(RunTo(2.81));
  EXPECT_FALSE(toast->visible);
}

TEST_F(ToastTest, ASecondShowRestartsTheTimingWithTheNewText) {
  toast->Show(u"First");
  ASSERT_TRUE(RunTo(2.0));
  toast->Show(u"Second");
  EXPECT_EQ(toast->Message(), u"Second");
  EXPECT_TRUE(RunTo(2.79));  // 4.79 s after the first Show
  EXPECT_TRUE(toast->visible);
  EXPECT_FALSE(RunTo(2.81));
}

TEST_F(ToastTest, AClickTakesAnActiveToastDownAndIsOtherwiseNotHandled) {
  PointerEvent press;
  press.button = 1;
  EXPECT_FALSE(toast->OnPointerDown(press));
  toast->Show(u"Done");
  EXPECT_TRUE(toast->OnPointerDown(press));
  EXPECT_FALSE(toast->visible);
  EXPECT_FALSE(toast->Registered());
  EXPECT_FALSE(toast->OnPointerDown(press));
  toast->Hide();  // nothing left to take down
  EXPECT_FALSE(toast->visible);
}

TEST_F(ToastTest, PaintsTheCardBorderAndStripAndTheTextOnlyWhenThereIsOne) {
  toast->visible = true;  // an empty message still paints its card
  toast->Arrange({10, 20, 200, 40});
  std::vector<std::string> calls = PaintCalls();
  EXPECT_EQ(testing::CountCalls(calls, "FillRoundedRect 10 20 200 40"), 1u);
  EXPECT_EQ(testing::CountCalls(calls, "DrawText"), 0u);
  // The strip: inset by the larger of 8 and the corner radius, 5 high, 2 above the bottom.
  const float inset = std::max(8.0f, CurrentStyle().radiusLarge);
  EXPECT_EQ(testing::CountCalls(calls, "PushClip " + FormatCallNumber(10 + inset) + " 53 " +
                             FormatCallNumber(200 - 2 * inset) + " 5"),
            1u);
  toast->Show(u"Done");
  toast->Arrange({10, 20, 200, 40});
  calls = PaintCalls();
  EXPECT_EQ(testing::CountCalls(calls, "DrawText \"Done\" 22 28 176 24"), 1u);
  // Too narrow for a strip: no strip at all.
  toast->Arrange({10, 20, 2 * inset, 40});
  calls = PaintCalls();
  EXPECT_EQ(testing::CountCalls(calls, "PushClip"), 0u);
}

TEST_F(ToastTest, MeasuresWithinTheAvailableWidthAndAtLeastTheControlHeight) {
  const float controlHeight = CurrentStyle().controlHeight;
  toast->visible = true;
  Size size = toast->Measure({0, 120, 0, 1000});
  EXPECT_FLOAT_EQ(size.width, controlHeight);  // an empty toast is a square of the control height
  EXPECT_GE(size.height, controlHeight);
  toast->Show(std::u16string(200, u'w'));
  size = toast->Measure({0, 120, 0, 1000});
  EXPECT_LE(size.width, 120);  // the text is measured within 120 less the padding
  EXPECT_GT(size.width, 96);
  size = toast->Measure({300, 120, 0, 10});
  EXPECT_FLOAT_EQ(size.width, 300);
  EXPECT_FLOAT_EQ(size.height, 10);
}

}  // namespace
}  // namespace crl::ui
