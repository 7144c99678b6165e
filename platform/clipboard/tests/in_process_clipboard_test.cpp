#include "platform/clipboard/in_process_clipboard.h"

#include <gtest/gtest.h>

#include "platform/clipboard/tests/acting_clipboard.h"

namespace crl::platform {
namespace {

using test::Bytes;

TEST(InProcessClipboardTest, OpenSessionKeepsWhatItOpenedWhileTheSequenceMovesOn) {
  InProcessClipboard clipboard;
  const std::uint32_t start = clipboard.SequenceNumber();
  clipboard.SetContents({{{"a", Bytes("old")}}, std::nullopt});
  EXPECT_EQ(clipboard.SequenceNumber(), start + 1);

  auto session = clipboard.OpenForReading();
  ASSERT_TRUE(clipboard.Publish({{"b", Bytes("new")}}));
  EXPECT_EQ(clipboard.SequenceNumber(), start + 2);
  EXPECT_TRUE(session->HasFormat("a"));
  EXPECT_FALSE(session->HasFormat("b"));
  EXPECT_EQ(session->ReadFormat("a", 3), Bytes("old"));
  EXPECT_TRUE(session->ReadFormat("a", 2).empty());
  EXPECT_TRUE(session->ReadFormat("missing", 100).empty());
  EXPECT_FALSE(session->HasVirtualFiles());
}

TEST(InProcessClipboardTest, VirtualFilesAreAnnouncedOnlyWhileOnTheClipboard) {
  InProcessClipboard clipboard;
  EXPECT_EQ(clipboard.OpenFileProvider().status, ClipboardFileProviderStatus::Unavailable);

  clipboard.SetContents({{}, std::vector<ClipboardVirtualFile>{{u"a.txt", false, Bytes("a")}}});
  EXPECT_TRUE(clipboard.OpenForReading()->HasVirtualFiles());
  OpenedClipboardFileProvider opened = clipboard.OpenFileProvider();
  ASSERT_EQ(opened.status, ClipboardFileProviderStatus::Opened);

  // The provider keeps serving what it opened after the clipboard changes.
  clipboard.Publish({});
  const auto entries = opened.provider->Entries();
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ((*entries)[0].name, u"a.txt");
  const auto contents = opened.provider->Contents(0);
  ASSERT_TRUE(contents && contents->block);
  EXPECT_EQ(*contents->block, Bytes("a"));
  EXPECT_FALSE(opened.provider->Contents(1));
  EXPECT_EQ(clipboard.OpenFileProvider().status, ClipboardFileProviderStatus::Unavailable);
}

}  // namespace
}  // namespace crl::platform
