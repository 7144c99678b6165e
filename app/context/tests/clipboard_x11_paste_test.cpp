#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/context/editor_context.h"
#include "platform/clipboard/clipboard.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"
#include "project/testing/document_fixtures.h"
#include "ui/testing/peer_program.h"
#include "ui/testing/xvfb_server.h"
#include "ui/window/x11_backend.h"

namespace rhv::app {
namespace {

namespace fs = std::filesystem;
using crl::ui::testing::PeerProgram;

// Bytes no text encoding would leave alone.
std::string PasteNoise(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 977;
  for (char& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<char>(state >> 24);
  }
  return bytes;
}

// The system clipboard as X programs share it: a private Xvfb, our window layer's clipboard as
// the paste's backend, and xclip as the other program. The test's thread delivers the window
// layer's events, as the UI thread does, while the paste's worker reads.
class ClipboardX11PasteTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new crl::ui::testing::XvfbServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    if (!server_->Started()) GTEST_SKIP() << "Xvfb could not be started";
    backend_ = crl::ui::X11Backend::Connect(server_->Display().c_str());
    ASSERT_TRUE(backend_);
    previous_ = crl::platform::SetClipboardBackend(backend_->Clipboard());
    document_.project.SetPath((folder_.path() / "Show.rhvproj").u16string());
    context_ = std::make_unique<EditorContext>(nullptr);
    context_->ReplaceProject(document_.project);
    context_->SetImportAndPlaceService(
        [this](std::vector<std::u16string> files, std::uint64_t, EditorContext::ImportCommandBuilder) {
          imported_ = std::move(files);
        });
  }
  void TearDown() override {
    context_.reset();
    if (previous_) crl::platform::SetClipboardBackend(previous_);
    backend_.reset();
  }

  // Delivers the window layer's events until `done` or the deadline.
  bool Pump(const std::function<bool()>& done) {
    const auto deadline =
        std::chrono::steady_clock::now() + crl::platform::test_sync::kDeadline;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      backend_->DispatchPending(64);
      pollfd fd{backend_->EventFd(), POLLIN, 0};
      ::poll(&fd, 1, 5);
    }
    return true;
  }
  // xclip takes CLIPBOARD with the bytes as the target; our counter sees the change of owner.
  std::unique_ptr<PeerProgram> XclipOffers(const std::string& target, std::string bytes) {
    const std::uint32_t before = crl::platform::ClipboardSequenceNumber();
    auto xclip = std::make_unique<PeerProgram>(
        server_->Display(),
        std::vector<std::string>{"xclip", "-quiet", "-selection", "clipboard", "-t", target, "-i"},
        std::move(bytes));
    EXPECT_TRUE(xclip->Started());
    EXPECT_TRUE(Pump([&] { return crl::platform::ClipboardSequenceNumber() != before; }))
        << "xclip did not take the clipboard";
    return xclip;
  }
  // Pastes and delivers events until the paste has been taken.
  void Paste() {
    imported_.clear();
    ASSERT_TRUE(context_->PasteClipboardMedia(false, 0, 0));
    ASSERT_TRUE(Pump([&] {
      context_->TickClipboardPaste();
      return !context_->IsClipboardPasteRunning();
    }));
  }
  std::uintmax_t ImportedSize(std::size_t index) const {
    return fs::file_size(fs::path(imported_.at(index)));
  }

  static crl::ui::testing::XvfbServer* server_;
  crl::platform::testing::TempFolder folder_{"rhv-x11-paste"};
  project::testing::SmallProject document_;
  std::unique_ptr<crl::ui::X11Backend> backend_;
  std::shared_ptr<crl::platform::ClipboardBackend> previous_;
  std::unique_ptr<EditorContext> context_;
  std::vector<std::u16string> imported_;
};

crl::ui::testing::XvfbServer* ClipboardX11PasteTest::server_ = nullptr;

TEST_F(ClipboardX11PasteTest, WhatXclipOffersIsSavedOrRefused) {
  const std::string png = "\x89PNG\r\n\x1a\n" + PasteNoise(300);
  // Far past one X request: xclip hands it over in INCR pieces.
  const std::string bigPng = "\x89PNG\r\n\x1a\n" + PasteNoise(3 * 1024 * 1024);
  fs::create_directories(folder_.path() / "stills");
  const std::string still = (folder_.path() / "a.png").string();
  {
    std::ofstream(still) << png;
  }
  const std::string uris =
      "file://" + still + "\r\nfile://" + (folder_.path() / "stills").string() + "\r\n";
  struct Case {
    const char* name;
    std::string target;
    std::string bytes;
    std::string extension;    // of the one file saved and imported; empty for none

    std::u16string status;    // when nothing is imported
  };
  const Case cases[] = {
      {"a PNG picture", "image/png", png, ".png", {}},
      {"an INCR-sized PNG", "image/png", bigPng, ".png", {}},
      {"SVG text", "UTF8_STRING", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", ".svg", {}},
      {"a file list with a folder", "text/uri-list", uris, "",
       u"Copy media files rather than folders, then try Paste again."},
      {"plain text", "UTF8_STRING", "just words", "",
       u"No supported media on the clipboard. Copy the media or its file in the source program, "
       u"then try Paste again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<PeerProgram> xclip = XclipOffers(c.target, c.bytes);
    Paste();
    if (c.extension.empty()) {
      EXPECT_TRUE(imported_.empty());
      EXPECT_EQ(context_->Status(), c.status);
      continue;
    }
    ASSERT_EQ(imported_.size(), 1u);
    EXPECT_EQ(fs::path(imported_[0]).extension().string(), c.extension);
    EXPECT_EQ(ImportedSize(0), c.bytes.size()) << "saved whole";
  }
}

TEST_F(ClipboardX11PasteTest, OurOwnCopyIsReadWhileWeHoldTheClipboard) {
  const std::unique_ptr<PeerProgram> xclip = XclipOffers("UTF8_STRING", "someone else's words");
  const std::uint32_t before = crl::platform::ClipboardSequenceNumber();
  ASSERT_TRUE(crl::platform::CopyTextToClipboard(u"<svg xmlns=\"http://www.w3.org/2000/svg\"/>"));
  EXPECT_NE(crl::platform::ClipboardSequenceNumber(), before) << "counted at once";
  Paste();
  ASSERT_EQ(imported_.size(), 1u);
  EXPECT_EQ(fs::path(imported_[0]).extension(), ".svg");
}

}  // namespace
}  // namespace rhv::app
