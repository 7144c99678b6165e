#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/json/json.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"
#include "ui/window/tests/headless_fixture.h"
#include "ui/window/timing_report.h"

namespace crl::ui {
namespace {

using testing::HeadlessWindowTest;
using testing::Probe;

class TestModeWindowTest : public HeadlessWindowTest {
 protected:
  TestModeWindowTest() : HeadlessWindowTest(true) {}
};

TEST_F(HeadlessWindowTest, KeyboardTestMessagesAreRefusedOutsideTestModeAndOthersDoNothing) {
  auto root = std::make_shared<Probe>();
  root->focusable = true;
  Open(root);
  root->Focus();
  EXPECT_EQ(window_->HandleTestMessage(0x8001, 'A', 0), -1);
  EXPECT_EQ(window_->HandleTestMessage(0x8002, 'a', 0), -1);
  EXPECT_EQ(window_->HandleTestMessage(0x8008, 1, 0), 0);
  EXPECT_EQ(window_->HandleTestMessage(0x8005, 150, 0), 0);
  EXPECT_TRUE(root->log.empty());
  EXPECT_FALSE(window_->SendTestKey('A', 0, true, false));
  window_->SetCounter("x", 1);
  EXPECT_FALSE(window_->Counter("x"));
}

TEST_F(TestModeWindowTest, SyntheticKeysAndPointersTakeTheOrdinaryRoutes) {
  auto root = std::make_shared<Probe>();
  root->focusable = true;
  Open(root);
  root->Focus();
  EXPECT_TRUE(window_->SendTestKey('A', kModCtrl, true, false));
  EXPECT_EQ(root->log.back(), "key65");
  EXPECT_TRUE(window_->SendTestPointer(1, {10, 20}));
  EXPECT_EQ(root->log.back(), "down1");
  EXPECT_EQ(*window_->Counter("test_pointer_kind"), 1);
  EXPECT_EQ(*window_->Counter("test_pointer_x_px"), 10);
  EXPECT_TRUE(window_->SendTestPointer(2, {10, 20}));
  // Kind 8 is sent as a move by the helper; only the raw message makes a middle double click.
  root->log.clear();
  EXPECT_TRUE(window_->SendTestPointer(8, {10, 20}));
  EXPECT_TRUE(root->log.empty() || root->log.back() != "dbl2");
  EXPECT_EQ(window_->HandleTestMessage(0x8008, 8, 10 | (20 << 16)), 1);
  EXPECT_EQ(root->log.back(), "dbl2");
  EXPECT_EQ(window_->HandleTestMessage(0x8008, 9, 0), 0);
  EXPECT_TRUE(window_->SendTestWheel({5, 5}, -1, kModShift));
  EXPECT_FLOAT_EQ(root->lastWheel.wheelDelta[0], -1);
  EXPECT_EQ(root->lastWheel.modifiers, kModShift);
}

TEST_F(TestModeWindowTest, EscapeFromTheTestProtocolCancelsAnInWindowDrag) {
  auto root = std::make_shared<Probe>();
  Open(root);
  window_->BeginDrag(DragPayload{"media", std::make_shared<int>(1), {}, false}, {});
  ASSERT_TRUE(window_->Drag().IsActive());
  EXPECT_TRUE(window_->SendTestKey(0x1B, 0, true, false));
  EXPECT_FALSE(window_->Drag().IsActive());
  EXPECT_EQ(*window_->Counter("test_drag_active"), 0);
}

TEST_F(TestModeWindowTest, ASnapshotIsReportedOnlyWhenAPictureWasWritten) {
  Open(std::make_shared<Element>());
  SetTestOutputFolder(u"");
  EXPECT_EQ(window_->HandleTestMessage(0x8003, 1, 0), 0);  // no folder
  platform::testing::TempFolder dir;
  SetTestOutputFolder(platform::WidenText(dir.path().string()));
  // The recording renderer keeps no pixels, so nothing is written and nothing is claimed.
  EXPECT_EQ(window_->HandleTestMessage(0x8003, 7, 0), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "snap_7.png"));
  SetTestOutputFolder(u"");
}

TEST_F(TestModeWindowTest, ForcedDpiScalesTheClientArea) {
  Open(std::make_shared<Element>(), 1000, 800);
  EXPECT_EQ(window_->HandleTestMessage(0x8005, 150, 0), 1);
  Pump();
  EXPECT_FLOAT_EQ(window_->DpiScale(), 1.5f);
  const Size dips = window_->ClientSizeDips();
  EXPECT_FLOAT_EQ(dips.width, 1000);
  EXPECT_FLOAT_EQ(dips.height, 800);
  EXPECT_EQ(Native().ClientPixels(), (Size{1500, 1200}));
  NativeEvent dpi;
  dpi.message = kMsgDpiChanged;
  dpi.dpi = 192;
  Inject(dpi);
  EXPECT_FLOAT_EQ(window_->DpiScale(), 1.5f);  // ignored while forced
  EXPECT_EQ(window_->HandleTestMessage(0x8005, 99, 0), 0);
}

TEST_F(TestModeWindowTest, AnEmulatedDisplayGivesItsPixelsAndScaleAndIsRestored) {
  Open(std::make_shared<Element>(), 1000, 700);
  ASSERT_TRUE(window_->EmulateDisplay(1920, 1080, 2));
  Pump();
  EXPECT_FLOAT_EQ(window_->DpiScale(), 2);
  EXPECT_EQ(window_->ClientSizeDips(), (Size{960, 540}));
  EXPECT_EQ(Native().ClientPixels(), (Size{1920, 1080}));
  ASSERT_TRUE(window_->EmulateDisplay(800, 600, 1));  // the first saved state is kept
  window_->RestoreDisplay();
  Pump();
  EXPECT_FLOAT_EQ(window_->DpiScale(), 1);
  EXPECT_EQ(window_->ClientSizeDips(), (Size{1000, 700}));
  EXPECT_FALSE(window_->EmulateDisplay(0, 100, 1));
  EXPECT_FALSE(window_->EmulateDisplay(100, 100, 5));
}

TEST_F(HeadlessWindowTest, DisplayEmulationIsATestModeTool) {
  Open(std::make_shared<Element>());
  EXPECT_FALSE(window_->EmulateDisplay(1920, 1080, 2));
}

TEST_F(TestModeWindowTest, ASimulatedFileDropWithoutTakersReportsUnhandled) {
  platform::testing::TempFolder dir;
  SetTestOutputFolder(platform::WidenText(dir.path().string()));
  std::ofstream(dir.path() / "drag_paths.txt") << "/tmp/a.mov\r\n\n/tmp/b.wav\n";
  Open(std::make_shared<Element>());
  EXPECT_EQ(window_->HandleTestMessage(0x8009, 0, 10 | (10 << 16)), 1);
  EXPECT_EQ(*window_->Counter("test_file_drop_effect"), 0);
  EXPECT_EQ(window_->HandleTestMessage(0x8009, 1, 10 | (10 << 16)), 0);
  EXPECT_EQ(*window_->Counter("test_file_drop_handled"), 0);
  std::vector<std::filesystem::path> dropped;
  window_->onFileDrop = [&](const std::vector<std::filesystem::path>& paths, Point) { dropped = paths; };
  EXPECT_EQ(window_->HandleTestMessage(0x8009, 0, 10 | (10 << 16)), 1);
  EXPECT_EQ(*window_->Counter("test_file_drop_effect"), 1);
  EXPECT_EQ(window_->HandleTestMessage(0x8009, 1, 10 | (10 << 16)), 1);
  EXPECT_EQ(dropped, (std::vector<std::filesystem::path>{"/tmp/a.mov", "/tmp/b.wav"}));
  SetTestOutputFolder(u"");
}

TEST(TimingPercentilesTest, IndexesAreRoundedPositionsInTheSortedSamples) {
  std::array<double, 512> ring{};
  ring[0] = 10;
  ring[1] = 30;
  ring[2] = 20;
  const TimingSummary three = TimingPercentiles(ring, 3);
  EXPECT_EQ(three.p50, 20);
  EXPECT_EQ(three.p95, 30);
  EXPECT_EQ(three.p99, 30);
  EXPECT_EQ(three.maximum, 30);
  const TimingSummary one = TimingPercentiles(ring, 1);
  EXPECT_EQ(one.p50, 10);
  EXPECT_EQ(one.maximum, 10);
  const TimingSummary none = TimingPercentiles(ring, 0);
  EXPECT_EQ(none.count, 0u);
  EXPECT_EQ(none.maximum, 0);
}

TEST(FormatReportNumberTest, TwelveSignificantDigitsAndNothingJsonCannotRead) {
  EXPECT_EQ(FormatReportNumber(2), "2");
  EXPECT_EQ(FormatReportNumber(0.1234567890123), "0.123456789012");
  EXPECT_EQ(FormatReportNumber(std::nan("")), "0");
  EXPECT_EQ(FormatReportNumber(std::numeric_limits<double>::infinity()), "0");
}

TEST(QuoteReportNameTest, QuotesBackslashesAndControlsAreEscaped) {
  EXPECT_EQ(QuoteReportName("plain_name"), "\"plain_name\"");
  EXPECT_EQ(QuoteReportName("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
}

TEST_F(TestModeWindowTest, TheTimingReportIsValidJsonEvenWithAwkwardNames) {
  auto root = std::make_shared<Probe>();
  root->SetAutomationId(u"Say \"hi\"\\now");
  Open(root);
  root->Invalidate(kDirtyPaint);
  AdvanceFrame(0.016);
  window_->SetCounter("quote\"name", 5);
  window_->SetCounter("quote\"name", 2);
  window_->RaiseCounter("max_figure", 5);
  window_->RaiseCounter("max_figure", 2);
  platform::testing::TempFolder dir;
  const auto path = dir.path() / "sub" / "metrics_1.json";
  ASSERT_TRUE(window_->WriteTimingReport(path));
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("\r\n"), std::string::npos);
  platform::Json report;
  std::string error;
  ASSERT_TRUE(platform::Json::Parse(text.str(), &report, &error)) << error;
  EXPECT_EQ(report.Member("app").Member("quote\"name").DoubleOr(0), 2);
  EXPECT_EQ(report.Member("app").Member("max_figure").DoubleOr(0), 5);
  EXPECT_EQ(report.Member("app").Member("text_layout_hit_rate").DoubleOr(0), -1);
  EXPECT_GE(report.Member("frame_samples").IntOr(0), 1);
  EXPECT_TRUE(report.Member("redraw_requesters").Contains("Say \"hi\"\\now"));
  EXPECT_FALSE(window_->WriteTimingReport(""));
  EXPECT_FALSE(window_->WriteTimingReport(dir.path()));  // a folder, not a file
  window_->ResetTimingCounters();
  EXPECT_FALSE(window_->Counter("max_figure"));
}

}  // namespace
}  // namespace crl::ui
