#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clipboard/clipboard.h"
#include "platform/clipboard/tests/acting_clipboard.h"

namespace crl::platform {
namespace {

using clipboard_detail::PasteLimits;
using test::ActingClipboard;
using test::Bytes;
using test::Delivery;
using test::ScriptedFile;
using test::ScriptedFileProvider;

class ClipboardVirtualFilesTest : public ::testing::Test {
 protected:
  ClipboardVirtualFilesTest() {
    // Announces virtual files; the scripted provider below decides what they are.
    clipboard.store.SetContents({{}, std::vector<ClipboardVirtualFile>{}});
  }

  // Serves `files` (no list at all when none) and pastes.
  ClipboardMedia Paste(std::optional<std::vector<ScriptedFile>> files) {
    provider = std::make_shared<ScriptedFileProvider>(std::move(files));
    clipboard.fileProvider = [this] {
      return OpenedClipboardFileProvider{ClipboardFileProviderStatus::Opened,
                                         std::make_unique<Forwarder>(provider)};
    };
    return clipboard_detail::ReadClipboardMedia(clipboard, limits);
  }

  static ScriptedFile File(std::u16string name, std::string contents,
                           Delivery delivery = Delivery::Block) {
    return {{std::move(name), false}, Bytes(contents), delivery};
  }

  // Lets the test keep the provider to look at it after the reader has let it go.
  class Forwarder final : public ClipboardFileProvider {
   public:
    explicit Forwarder(std::shared_ptr<ScriptedFileProvider> inner) : inner_(std::move(inner)) {}
    std::optional<std::vector<ClipboardFileEntry>> Entries() override { return inner_->Entries(); }
    std::optional<ClipboardFileContents> Contents(std::size_t index) override {
      return inner_->Contents(index);
    }

   private:
    std::shared_ptr<ScriptedFileProvider> inner_;
  };

  ActingClipboard clipboard;
  PasteLimits limits;
  std::shared_ptr<ScriptedFileProvider> provider;
};

TEST_F(ClipboardVirtualFilesTest, FilesArriveInOrderWithSafeNamesAndFoldersSkipped) {
  const ClipboardMedia read = Paste(std::vector<ScriptedFile>{
      File(u"report.pdf", "pdf"),
      {{u"Attachments", true}, {}, Delivery::Refused},
      File(u"../../.bashrc", "evil", Delivery::Stream),
      File(std::u16string(u"clip.mov\0ignored", 16), "mov"),
  });
  EXPECT_EQ(read.error, u"");
  ASSERT_EQ(read.media.size(), 3u);
  EXPECT_EQ(read.media[0], (ClipboardMediaFile{u"report.pdf", "", Bytes("pdf")}));
  EXPECT_EQ(read.media[1], (ClipboardMediaFile{u".bashrc", "", Bytes("evil")}));
  EXPECT_EQ(read.media[2], (ClipboardMediaFile{u"clip.mov", "", Bytes("mov")}));
  // Contents are asked for by the entry's position, folders counted.
  EXPECT_EQ(provider->requested, (std::vector<std::size_t>{0, 2, 3}));
}

TEST_F(ClipboardVirtualFilesTest, StreamsAreReadInChunksOfTheChunkSize) {
  limits.streamChunkBytes = 4;
  const ClipboardMedia read =
      Paste(std::vector<ScriptedFile>{File(u"a.bin", "0123456789", Delivery::Stream)});
  ASSERT_EQ(read.media.size(), 1u);
  EXPECT_EQ(read.media[0].bytes, Bytes("0123456789"));
}

TEST_F(ClipboardVirtualFilesTest, FailuresEndThePasteWithTheirMessageAndNoMedia) {
  const std::u16string kStream =
      u"The clipboard file could not be read or exceeds the 512 MB paste limit.";
  const std::u16string kEmpty = u"The clipboard file is empty or exceeds the 512 MB paste limit.";
  const std::u16string kBadList =
      u"The clipboard file list is invalid or contains more than 32 items.";
  const std::u16string kBadName = u"A clipboard file has an invalid name.";
  struct Case {
    const char* what;
    std::optional<std::vector<ScriptedFile>> files;
    std::u16string error;
  };
  const ScriptedFile good = File(u"good.png", "png");
  const Case cases[] = {
      {"no list", std::nullopt, u"The source program could not provide its clipboard file list."},
      {"empty list", std::vector<ScriptedFile>{}, kBadList},
      {"33 entries", std::vector<ScriptedFile>(33, good), kBadList},
      {"empty name", std::vector<ScriptedFile>{good, File(u"", "x")}, kBadName},
      {"name starting with NUL",
       std::vector<ScriptedFile>{good, File(std::u16string(1, u'\0'), "x")}, kBadName},
      {"name of 260 units", std::vector<ScriptedFile>{good, File(std::u16string(260, u'n'), "x")},
       kBadName},
      {"contents refused", std::vector<ScriptedFile>{good, File(u"b", "x", Delivery::Refused)},
       u"The source program could not provide its clipboard file."},
      {"failing stream",
       std::vector<ScriptedFile>{good, File(u"b", "xyz", Delivery::FailingStream)}, kStream},
      {"oversized chunk",
       std::vector<ScriptedFile>{good, File(u"b", "x", Delivery::OversizedChunk)}, kStream},
      {"empty block", std::vector<ScriptedFile>{good, File(u"b", "")}, kEmpty},
      {"empty stream", std::vector<ScriptedFile>{good, File(u"b", "", Delivery::Stream)}, kEmpty},
      {"unknown delivery", std::vector<ScriptedFile>{good, File(u"b", "x", Delivery::UnknownKind)},
       kEmpty},
  };
  for (const Case& c : cases) {
    const ClipboardMedia read = Paste(c.files);
    EXPECT_EQ(read.error, c.error) << c.what;
    EXPECT_TRUE(read.media.empty()) << c.what;
  }

  // 32 entries and a name of 259 units are still accepted.
  std::vector<ScriptedFile> many(31, good);
  many.push_back(File(std::u16string(259, u'n'), "x"));
  const ClipboardMedia read = Paste(many);
  EXPECT_EQ(read.error, u"");
  EXPECT_EQ(read.media.size(), 32u);
}

TEST_F(ClipboardVirtualFilesTest, BudgetCoversAllFilesOfOnePaste) {
  // Three files of 200 bytes against 500: the third no longer fits, however it is delivered.
  limits.virtualFileBudget = 500;
  const std::string contents(200, 'v');
  struct Case {
    Delivery delivery;
    std::u16string error;
  };
  const Case cases[] = {
      {Delivery::Stream,
       u"The clipboard file could not be read or exceeds the 512 MB paste limit."},
      {Delivery::Block, u"The clipboard file is empty or exceeds the 512 MB paste limit."},
  };
  for (const Case& c : cases) {
    const ClipboardMedia read = Paste(std::vector<ScriptedFile>{File(u"1", contents, c.delivery),
                                                                File(u"2", contents, c.delivery),
                                                                File(u"3", contents, c.delivery)});
    EXPECT_EQ(read.error, c.error);
    EXPECT_TRUE(read.media.empty());
  }

  // Exactly the budget fits.
  limits.virtualFileBudget = 600;
  for (const Delivery delivery : {Delivery::Stream, Delivery::Block}) {
    const ClipboardMedia read = Paste(std::vector<ScriptedFile>{File(u"1", contents, delivery),
                                                                File(u"2", contents, delivery),
                                                                File(u"3", contents, delivery)});
    EXPECT_EQ(read.error, u"");
    EXPECT_EQ(read.media.size(), 3u);
  }
}

TEST_F(ClipboardVirtualFilesTest, ProviderThatCannotBeReachedIsReported) {
  const struct {
    ClipboardFileProviderStatus status;
    std::u16string error;
  } cases[] = {
      {ClipboardFileProviderStatus::CannotOpen,
       u"The clipboard file provider could not be opened."},
      {ClipboardFileProviderStatus::Unavailable, u"The clipboard file provider is unavailable."},
  };
  for (const auto& c : cases) {
    clipboard.fileProvider = [&] { return OpenedClipboardFileProvider{c.status, nullptr}; };
    const ClipboardMedia read = clipboard_detail::ReadClipboardMedia(clipboard, limits);
    EXPECT_EQ(read.error, c.error);
    EXPECT_TRUE(read.media.empty());
  }
}

TEST_F(ClipboardVirtualFilesTest, InProcessStoreServesItsVirtualFilesAsBlocks) {
  clipboard.store.SetContents(
      {{},
       std::vector<ClipboardVirtualFile>{{u"Folder", true, {}}, {u"a/b.txt", false, Bytes("b")}}});
  const ClipboardMedia read = clipboard_detail::ReadClipboardMedia(clipboard, limits);
  EXPECT_EQ(read.error, u"");
  ASSERT_EQ(read.media.size(), 1u);
  EXPECT_EQ(read.media[0], (ClipboardMediaFile{u"b.txt", "", Bytes("b")}));
}

}  // namespace
}  // namespace crl::platform
