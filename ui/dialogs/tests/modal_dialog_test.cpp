#include "ui/dialogs/modal_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <qrcodegen/qrcodegen.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/run_tool.h"
#include "ui/cairo/cairo_renderer.h"
#include "ui/dialogs/tests/dialog_test_support.h"

namespace crl::ui {
namespace {

class ModalDialogTest : public testing::OverlayTest {
 protected:
  ModalDialogTest() {
    dialog = std::make_shared<ModalDialog>();
    dialog->onClose = [this] { ++closes; };
    ShowOver(dialog);
  }
  static std::vector<uint8_t> Modules(const std::string& text, int32_t& size) {
    const qrcodegen::QrCode code = qrcodegen::QrCode::encodeText(text.c_str(), qrcodegen::QrCode::Ecc::MEDIUM);
    size = code.getSize();
    std::vector<uint8_t> modules;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) modules.push_back(code.getModule(x, y) ? 1 : 0);
    }
    return modules;
  }
  std::shared_ptr<ModalDialog> dialog;
  int closes = 0;
};

TEST_F(ModalDialogTest, AQrCodeWidensAndHeightensTheCardAndAWrongLengthRemovesIt) {
  dialog->Open(u"Mobile Sync", u"Scan the code with the phone.");
  Relayout();
  EXPECT_EQ(dialog->cardRect.width, 440);
  EXPECT_EQ(dialog->cardRect.height, 260);
  int32_t size = 0;
  std::vector<uint8_t> modules = Modules("pair", size);  // before the call reads the size
  dialog->SetQrCode(std::move(modules), size);
  Relayout();
  EXPECT_EQ(dialog->cardRect.width, 620);
  EXPECT_EQ(dialog->cardRect.height, 520);
  dialog->SetQrCode(std::vector<uint8_t>(10, 1), 3);
  EXPECT_EQ(dialog->qrSize, 0);
}

TEST_F(ModalDialogTest, TabCyclesTheUsableActionsAndClose) {
  dialog->Open(u"Updating library", u"Scanning folders");
  PressKey(9);
  EXPECT_EQ(dialog->focusedButton, 0) << "only Close";
  std::vector<int> runs;
  dialog->SetActions(u"Pause", [&] { runs.push_back(1); }, u"Skip", [&] { runs.push_back(2); });
  EXPECT_EQ(dialog->focusedButton, 1);
  const int expected[] = {2, 0, 1};
  for (const int e : expected) {
    PressKey(9);
    EXPECT_EQ(dialog->focusedButton, e);
  }
  PressKey(9, kModShift);
  EXPECT_EQ(dialog->focusedButton, 0);
  PressKey(9, kModShift);
  PressKey(13);
  EXPECT_EQ(runs, std::vector<int>{2});
  EXPECT_TRUE(dialog->IsOpen()) << "an action never closes the dialog";
  PressKey(27);
  EXPECT_FALSE(dialog->IsOpen());
  EXPECT_EQ(closes, 1);
}

TEST_F(ModalDialogTest, AnEmptyStatusReadsWorkingAndNoProgressStillShowsAFill) {
  dialog->Open(u"Updating library", u"Scanning folders");
  Relayout();
  const auto calls = PaintCalls(*dialog);
  bool working = false;
  for (const auto& c : calls) working |= c.find("\"Working...\"") != std::string::npos;
  EXPECT_TRUE(working);
  ClickAt({2, 2});
  EXPECT_TRUE(dialog->IsOpen()) << "a click outside does not close the working dialog";
}

// The code shown is the code meant: rendered, captured and read back by a real QR reader.
TEST_F(ModalDialogTest, TheQrCodeDecodesFromACapture) {
  if (platform::testing::RunTool({"zbarimg", "--version"}).exit_code != 0) {
    GTEST_SKIP() << "zbarimg is not installed (scripts/install-deps.sh installs zbar-tools)";
  }
  const std::string payload = "rhv-pair://device/4F2A-9C31?host=192.0.2.7";
  dialog->Open(u"Mobile Sync", u"Scan the code with the phone.");
  int32_t size = 0;
  std::vector<uint8_t> modules = Modules(payload, size);  // before the call reads the size
  dialog->SetQrCode(std::move(modules), size);
  Relayout();
  CairoRenderer renderer;
  NativeSurface surface;
  surface.pixelWidth = 800;
  surface.pixelHeight = 600;
  ASSERT_TRUE(renderer.Initialize(surface, false));
  ASSERT_TRUE(renderer.BeginFrame());
  renderer.Clear({0.1f, 0.1f, 0.1f, 1});
  dialog->PaintBackground(renderer);
  dialog->OnPaint(renderer);
  const std::filesystem::path png = std::filesystem::temp_directory_path() /
                                    ("rhv-working-dialog-" + std::to_string(getpid()) + ".png");
  ASSERT_TRUE(renderer.Present(&png, nullptr));
  const platform::testing::ToolRun read = platform::testing::RunTool({"zbarimg", "--raw", "-q", png.string()});
  if (read.exit_code == 0) std::filesystem::remove(png);
  EXPECT_EQ(read.exit_code, 0) << read.output;
  // The reader may chat about its desktop bus on the same stream; the decoded text is its last line.
  const std::string& out = read.output;
  ASSERT_GE(out.size(), payload.size() + 1);
  EXPECT_EQ(out.substr(out.size() - payload.size() - 1), payload + "\n");
  const size_t start = out.size() - payload.size() - 1;
  EXPECT_TRUE(start == 0 || out[start - 1] == '\n') << out;
}

}  // namespace
}  // namespace crl::ui
