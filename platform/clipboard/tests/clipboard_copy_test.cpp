#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/clipboard/clipboard.h"
#include "platform/clipboard/tests/acting_clipboard.h"

namespace crl::platform {
namespace {

using test::ActingClipboard;
using test::Bytes;

class ClipboardCopyTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = SetClipboardBackend(clipboard_); }
  void TearDown() override { SetClipboardBackend(previous_); }

  ClipboardBytes Format(std::string_view name) const {
    const auto contents = clipboard_->store.Contents();
    const auto found = contents->formats.find(name);
    return found == contents->formats.end() ? ClipboardBytes{} : found->second;
  }

  std::shared_ptr<ActingClipboard> clipboard_ = std::make_shared<ActingClipboard>();

 private:
  std::shared_ptr<ClipboardBackend> previous_;
};

TEST_F(ClipboardCopyTest, FilesGoOnAsUriListsToCopyWithTheirText) {
  const std::vector<std::u16string> paths = {u"/crash/report 1.txt", u"/crash/\u00E9.dmp"};
  ASSERT_TRUE(CopyFilesToClipboard(paths, u"Crash files"));

  const auto contents = clipboard_->store.Contents();
  EXPECT_EQ(contents->formats.size(), 3u);
  EXPECT_EQ(Format("text/uri-list"),
            Bytes("file:///crash/report%201.txt\r\nfile:///crash/%C3%A9.dmp\r\n"));
  EXPECT_EQ(Format("x-special/gnome-copied-files"),
            Bytes("copy\nfile:///crash/report%201.txt\nfile:///crash/%C3%A9.dmp"));
  EXPECT_EQ(Format("text/plain;charset=utf-8"), Bytes("Crash files"));

  // What was copied pastes back as the same files.
  EXPECT_EQ(ReadClipboardMedia().files, paths);
}

TEST_F(ClipboardCopyTest, NoPathLeavesTheClipboardUntouched) {
  ASSERT_TRUE(CopyTextToClipboard(u"keep me"));
  const std::uint32_t before = ClipboardSequenceNumber();
  EXPECT_FALSE(CopyFilesToClipboard({}, u"text"));
  EXPECT_FALSE(CopyFilesToClipboard(std::vector<std::u16string>{u""}, u"text"));
  EXPECT_EQ(ClipboardSequenceNumber(), before);
  EXPECT_EQ(ReadClipboardText(), u"keep me");
}

TEST_F(ClipboardCopyTest, RelativePathsAreTakenFromTheCurrentFolder) {
  ASSERT_TRUE(CopyFilesToClipboard(std::vector<std::u16string>{u"clip.mp4"}, u""));
  const std::string expected = (std::filesystem::current_path() / "clip.mp4").string();
  const std::vector<std::u16string> files = ReadClipboardMedia().files;
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(std::filesystem::path(files[0]).string(), expected);
}

TEST_F(ClipboardCopyTest, RefusedHandOverIsReportedAsFailure) {
  clipboard_->refusePublish = true;
  EXPECT_FALSE(CopyFilesToClipboard(std::vector<std::u16string>{u"/a"}, u"a"));
  EXPECT_FALSE(CopyTextToClipboard(u"a"));
}

TEST_F(ClipboardCopyTest, TextRoundTripsAndReadsUpToItsFirstNul) {
  ASSERT_TRUE(CopyTextToClipboard(u"Timeline \u2014 \U0001F3AC"));
  EXPECT_EQ(Format("text/plain;charset=utf-8"), Bytes("Timeline \xE2\x80\x94 \xF0\x9F\x8E\xAC"));
  EXPECT_EQ(ReadClipboardText(), u"Timeline \u2014 \U0001F3AC");

  ASSERT_TRUE(CopyTextToClipboard(u""));
  EXPECT_EQ(ReadClipboardText(), u"");

  ASSERT_TRUE(CopyTextToClipboard(std::u16string(u"a\0b", 3)));
  EXPECT_EQ(ReadClipboardText(), u"a");

  clipboard_->store.SetContents({{{"image/png", Bytes("png")}}, std::nullopt});
  EXPECT_EQ(ReadClipboardText(), std::nullopt);

  ASSERT_TRUE(CopyTextToClipboard(u"x"));
  clipboard_->busy = true;
  EXPECT_EQ(ReadClipboardText(), std::nullopt);
}

}  // namespace
}  // namespace crl::platform
