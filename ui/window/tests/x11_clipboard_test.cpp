#include "ui/window/x11_clipboard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/clipboard/clipboard.h"
#include "platform/testing/test_sync.h"
#include "ui/testing/xvfb_server.h"
#include "ui/testing/peer_program.h"
#include "ui/window/tests/scripted_selection_owner.h"
#include "ui/window/tests/x11_test_support.h"
#include "ui/window/x11_backend.h"

namespace crl::ui {
namespace {

using platform::test_sync::Eventually;
using testing::PeerProgram;
using testing::ScriptedSelectionOwner;

std::vector<uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// Bytes no text encoding would leave alone.
std::string Noise(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 12345;
  for (char& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<char>(state >> 24);
  }
  return bytes;
}

class X11ClipboardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new testing::XvfbServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    if (!server_->Started()) GTEST_SKIP() << "Xvfb could not be started";
    probe_ = xcb_connect(server_->Display().c_str(), nullptr);
    // The owners of earlier tests are gone once the server has seen them go.
    ASSERT_TRUE(Eventually([&] { return Owner() == XCB_NONE; }));
    backend_ = X11Backend::Connect(server_->Display().c_str());
    ASSERT_TRUE(backend_);
    clipboard_ = backend_->Clipboard();
    previous_ = platform::SetClipboardBackend(clipboard_);
  }
  void TearDown() override {
    if (previous_) platform::SetClipboardBackend(previous_);
    clipboard_.reset();
    backend_.reset();
    if (probe_) xcb_disconnect(probe_);
  }

  // The owner of CLIPBOARD as the server sees it.
  uint32_t Owner() {
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        probe_, xcb_get_selection_owner(probe_, testing::InternAtom(probe_, "CLIPBOARD")), nullptr);
    const uint32_t window = owner ? owner->owner : 0;
    std::free(owner);
    return window;
  }
  // Waits for a new owner other than us and `previous`.
  bool AnotherProgramOwns(uint32_t previous) {
    return Eventually([&] {
      const uint32_t owner = Owner();
      return owner != XCB_NONE && owner != previous && owner != clipboard_->OwnerWindow();
    });
  }

  bool PumpUntil(const std::function<bool()>& done) { return testing::PumpUntil(*backend_, done); }

  // Takes CLIPBOARD with xclip, offering `bytes` as `target`.
  std::unique_ptr<PeerProgram> XclipOffers(const std::string& target, std::string bytes) {
    const uint32_t previous = Owner();
    auto xclip = std::make_unique<PeerProgram>(
        server_->Display(),
        std::vector<std::string>{"xclip", "-quiet", "-selection", "clipboard", "-t", target, "-i"},
        std::move(bytes));
    EXPECT_TRUE(xclip->Started());
    EXPECT_TRUE(AnotherProgramOwns(previous)) << "xclip did not take the clipboard";
    return xclip;
  }

  // What xclip reads of our clipboard as `target`, while our events are delivered.
  std::string XclipReads(const std::string& target) {
    PeerProgram xclip(server_->Display(), {"xclip", "-selection", "clipboard", "-t", target, "-o"});
    EXPECT_TRUE(PumpUntil([&] { return xclip.Ended(); })) << "xclip -o did not end";
    EXPECT_EQ(xclip.ExitCode(), 0) << target;
    return xclip.Output();
  }

  static testing::XvfbServer* server_;
  std::unique_ptr<X11Backend> backend_;
  std::shared_ptr<X11Clipboard> clipboard_;
  std::shared_ptr<platform::ClipboardBackend> previous_;
  xcb_connection_t* probe_ = nullptr;
};

testing::XvfbServer* X11ClipboardTest::server_ = nullptr;

TEST_F(X11ClipboardTest, WhatAnotherProgramCopiedIsPastedInTheFormatItOffers) {
  struct Case {
    const char* name;
    std::string target;
    std::string bytes;
    std::vector<std::u16string> files;
    std::u16string text;
    std::vector<uint8_t> png;
  };
  const std::string picture = "\x89PNG\r\n\x1a\n" + Noise(300);
  const Case cases[] = {
      {"UTF-8 text", "UTF8_STRING", "h\xc3\xa9llo w\xc3\xb6rld", {}, u"h\u00e9llo w\u00f6rld", {}},
      {"text under its MIME name",
       "text/plain;charset=utf-8",
       "\xe2\x82\xac 5",
       {},
       u"\u20ac 5",
       {}},
      {"Latin-1 text of old programs", "STRING", "caf\xe9", {}, u"caf\u00e9", {}},
      {"a file list",
       "text/uri-list",
       "file:///tmp/a%20b.mp4\r\n# note\r\nfile:///tmp/c.wav\r\n",
       {u"/tmp/a b.mp4", u"/tmp/c.wav"},
       {},
       {}},
      {"a file manager's copy",
       "x-special/gnome-copied-files",
       "copy\nfile:///tmp/d.png",
       {u"/tmp/d.png"},
       {},
       {}},
      {"a picture", "image/png", picture, {}, {}, Bytes(picture)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto xclip = XclipOffers(c.target, c.bytes);
    const platform::ClipboardMedia media = platform::ReadClipboardMedia();
    EXPECT_EQ(media.error, u"");
    EXPECT_EQ(media.files, c.files);
    EXPECT_EQ(media.text, c.text);
    if (c.png.empty()) {
      EXPECT_TRUE(media.media.empty());
    } else {
      ASSERT_EQ(media.media.size(), 1u);
      EXPECT_EQ(media.media[0].fileName, u"Clipboard.png");
      EXPECT_EQ(media.media[0].mimeType, "image/png");
      EXPECT_EQ(media.media[0].bytes, c.png);
    }
    EXPECT_EQ(platform::ReadClipboardText(),
              c.text.empty() ? std::nullopt : std::optional<std::u16string>(c.text));
  }
}

TEST_F(X11ClipboardTest, WhatWeCopyReachesAnotherProgramInEachOfItsFormats) {
  const std::u16string paths[] = {u"/tmp/a b.mp4", u"/tmp/\u00e9t\u00e9.wav"};
  ASSERT_TRUE(platform::CopyFilesToClipboard(paths, u"a b.mp4, \u00e9t\u00e9.wav"));
  EXPECT_EQ(Owner(), clipboard_->OwnerWindow());
  const std::string uris = "file:///tmp/a%20b.mp4\r\nfile:///tmp/%C3%A9t%C3%A9.wav\r\n";
  const struct {
    const char* target;
    std::string expected;
  } files[] = {
      {"text/uri-list", uris},
      {"x-special/gnome-copied-files",
       "copy\nfile:///tmp/a%20b.mp4\nfile:///tmp/%C3%A9t%C3%A9.wav"},
      {"UTF8_STRING", "a b.mp4, \xc3\xa9t\xc3\xa9.wav"},
      {"text/plain;charset=utf-8", "a b.mp4, \xc3\xa9t\xc3\xa9.wav"},
      {"TARGETS",
       "TARGETS\nTIMESTAMP\nMULTIPLE\ntext/uri-list\nx-special/gnome-copied-files\n"
       "text/plain;charset=utf-8\nUTF8_STRING\n"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.target);
    std::string read = XclipReads(f.target);
    if (std::string_view(f.target) == "TARGETS") {
      // Listed in the order of the atoms' numbers: compare as sets of lines.
      auto lines = [](const std::string& text) {
        std::multiset<std::string> set;
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
          set.insert(text.substr(start, end - start));
        return set;
      };
      EXPECT_EQ(lines(read), lines(f.expected));
    } else {
      EXPECT_EQ(read, f.expected);
    }
  }

  // A picture and the editor's own format go out as they were given; a target we do not offer
  // is refused.
  const std::string picture = "\x89PNG\r\n\x1a\n" + Noise(1000);
  platform::ClipboardFormats formats;
  formats.emplace("image/png", Bytes(picture));
  formats.emplace("application/x-reelhaven-clips", Bytes("{\"clips\":[]}"));
  ASSERT_TRUE(clipboard_->Publish(formats));
  EXPECT_EQ(XclipReads("image/png"), picture);
  EXPECT_EQ(XclipReads("application/x-reelhaven-clips"), "{\"clips\":[]}");
  PeerProgram refused(server_->Display(),
                      {"xclip", "-selection", "clipboard", "-t", "UTF8_STRING", "-o"});
  EXPECT_TRUE(PumpUntil([&] { return refused.Ended(); }));
  EXPECT_NE(refused.ExitCode(), 0);
  EXPECT_EQ(refused.Output(), "");
}

TEST_F(X11ClipboardTest, LargeContentsTravelInPiecesBothWays) {
  // Ours to another program: far more than one request holds.
  const std::string large = Noise(3 * 1024 * 1024 + 17);
  platform::ClipboardFormats formats;
  formats.emplace("image/png", Bytes(large));
  ASSERT_TRUE(clipboard_->Publish(formats));
  EXPECT_TRUE(XclipReads("image/png") == large);

  // Another program's to us, from xclip, and from an owner whose pieces are small enough to be
  // counted.
  {
    const auto xclip = XclipOffers("video/mp4", large);
    const platform::ClipboardMedia media = platform::ReadClipboardMedia();
    ASSERT_EQ(media.media.size(), 1u) << std::string(media.error.begin(), media.error.end());
    EXPECT_EQ(media.media[0].mimeType, "video/mp4");
    EXPECT_TRUE(media.media[0].bytes == Bytes(large));
  }
  const std::string medium = Noise(1024 * 1024);
  ScriptedSelectionOwner owner(server_->Display(), {"image/gif", medium, 65536});
  ASSERT_TRUE(owner.Owns());
  const platform::ClipboardMedia media = platform::ReadClipboardMedia();
  ASSERT_EQ(media.media.size(), 1u);
  EXPECT_TRUE(media.media[0].bytes == Bytes(medium));
  EXPECT_EQ(owner.PiecesSent(), 17);  // sixteen full pieces and the empty one that ends them
}

TEST_F(X11ClipboardTest, ContentsOverTheLimitAreRefusedWithoutReadingThemWhole) {
  for (const size_t piece : {size_t{1} << 20, size_t{4096}}) {
    SCOPED_TRACE(piece > 4096 ? "in one property" : "in pieces");
    ScriptedSelectionOwner owner(server_->Display(), {"image/png", Noise(100000), piece});
    ASSERT_TRUE(owner.Owns());
    const auto session = clipboard_->OpenForReading();
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->HasFormat("image/png"));
    EXPECT_TRUE(session->ReadFormat("image/png", 99999).empty());
    EXPECT_EQ(session->ReadFormat("image/png", 100000).size(), 100000u);
  }
}

TEST_F(X11ClipboardTest, ASilentOwnerCannotHoldThePasteAndOtherEventsWaitTheirTurn) {
  clipboard_->SetTimeouts({std::chrono::milliseconds(150), std::chrono::milliseconds(150)});
  std::vector<uint32_t> messages;
  NativeWindowOptions options;
  auto window = backend_->CreateNativeWindow(
      options, [&](const NativeEvent& e) { messages.push_back(e.message); });
  PumpUntil([&] { return !backend_->HasPendingEvents(); });
  messages.clear();

  // The owner never answers; meanwhile another program's message reaches our window at each
  // request.
  int requests = 0;
  {
    ScriptedSelectionOwner owner(server_->Display(),
                                 {"UTF8_STRING", "never sent", 65536,
                                  ScriptedSelectionOwner::Behaviour::kSilent, window->Id()});
    ASSERT_TRUE(owner.Owns());
    EXPECT_EQ(platform::ReadClipboardMedia().error, u"The clipboard is busy. Try Paste again.");
    EXPECT_EQ(platform::ReadClipboardText(), std::nullopt);
    requests = owner.Requests();
    EXPECT_EQ(requests, 2);
  }
  // The messages read while the pastes waited are delivered after them, each once.
  EXPECT_TRUE(messages.empty());
  auto closes = [&] { return std::count(messages.begin(), messages.end(), kMsgClose); };
  EXPECT_TRUE(PumpUntil([&] { return closes() == requests; }));
  PumpUntil([&] { return !backend_->HasPendingEvents(); });
  EXPECT_EQ(closes(), requests);

  // An owner that stops in the middle of a transfer gives nothing, not half a picture.
  clipboard_->SetTimeouts({std::chrono::milliseconds(2000), std::chrono::milliseconds(300)});
  ScriptedSelectionOwner stalling(server_->Display(),
                                  {"image/png", Noise(200000), 4096,
                                   ScriptedSelectionOwner::Behaviour::kStallsAfterFirstPiece});
  ASSERT_TRUE(stalling.Owns());
  const platform::ClipboardMedia media = platform::ReadClipboardMedia();
  EXPECT_TRUE(media.media.empty());
  EXPECT_EQ(media.error, u"Clipboard media is empty or exceeds the 512 MB paste limit.");
  EXPECT_EQ(stalling.PiecesSent(), 1);
}

TEST_F(X11ClipboardTest, PastesOnAnotherThreadAreAnsweredThroughTheEventThread) {
  // Another program's text: the paste job's thread waits while the UI thread reads the events.
  {
    const auto xclip = XclipOffers("UTF8_STRING", "from another program");
    platform::ClipboardMedia media;
    std::atomic<bool> done{false};
    std::thread job([&] {
      media = platform::ReadClipboardMedia();
      done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    job.join();
    EXPECT_EQ(media.text, u"from another program");
  }
  // Our own copy is read without asking ourselves: the UI thread reads no events meanwhile.
  clipboard_->SetTimeouts({std::chrono::milliseconds(300), std::chrono::milliseconds(300)});
  ASSERT_TRUE(platform::CopyTextToClipboard(u"our own"));
  std::optional<std::u16string> text;
  std::thread job([&] { text = platform::ReadClipboardText(); });
  job.join();
  EXPECT_EQ(text, u"our own");
}

TEST_F(X11ClipboardTest, TheSequenceNumberMovesWithEveryNewOwnerAndALostSelectionIsLetGo) {
  // Another program replacing another: only the server's report of the new owner tells us.
  uint32_t before = platform::ClipboardSequenceNumber();
  const auto first = XclipOffers("UTF8_STRING", "first");
  EXPECT_TRUE(PumpUntil([&] { return platform::ClipboardSequenceNumber() != before; }));
  before = platform::ClipboardSequenceNumber();
  const auto second = XclipOffers("UTF8_STRING", "second");
  EXPECT_TRUE(PumpUntil([&] { return platform::ClipboardSequenceNumber() != before; }));
  EXPECT_EQ(platform::ReadClipboardText(), u"second");

  // Our copy moves it at once.
  before = platform::ClipboardSequenceNumber();
  ASSERT_TRUE(platform::CopyTextToClipboard(u"third"));
  EXPECT_NE(platform::ClipboardSequenceNumber(), before);
  EXPECT_EQ(platform::ReadClipboardText(), u"third");

  // Taken from us: pastes get the new owner's text, not our old copy.
  before = platform::ClipboardSequenceNumber();
  const auto fourth = XclipOffers("UTF8_STRING", "fourth");
  EXPECT_TRUE(PumpUntil([&] { return platform::ClipboardSequenceNumber() != before; }));
  EXPECT_EQ(platform::ReadClipboardText(), u"fourth");
}

TEST_F(X11ClipboardTest, AnEmptyClipboardHasNothingToPasteAndAGoneBackendRefusesQuietly) {
  const platform::ClipboardMedia media = platform::ReadClipboardMedia();
  EXPECT_EQ(media.error, u"");
  EXPECT_TRUE(media.files.empty() && media.media.empty() && media.text.empty());
  EXPECT_EQ(platform::ReadClipboardText(), std::nullopt);

  // A paste waiting on another thread ends when the window layer goes, without its timeout.
  clipboard_->SetTimeouts({std::chrono::minutes(10), std::chrono::minutes(10)});
  ScriptedSelectionOwner silent(
      server_->Display(), {"UTF8_STRING", "", 65536, ScriptedSelectionOwner::Behaviour::kSilent});
  ASSERT_TRUE(silent.Owns());
  platform::ClipboardMedia waited;
  std::atomic<bool> done{false};
  std::thread job([&] {
    waited = platform::ReadClipboardMedia();
    done = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return silent.Requests() >= 1; }));
  backend_.reset();
  EXPECT_TRUE(Eventually([&] { return done.load(); }));
  job.join();
  EXPECT_EQ(waited.error, u"The clipboard is busy. Try Paste again.");
  EXPECT_FALSE(clipboard_->Publish({}));
  EXPECT_EQ(clipboard_->OpenForReading(), nullptr);
}

}  // namespace
}  // namespace crl::ui
