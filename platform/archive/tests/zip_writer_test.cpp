#include "platform/archive/zip_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"

namespace crl::platform {
namespace {

using testing::ReadText;
using testing::RunTool;
using testing::TempFolder;
using testing::ToolRun;
using testing::WriteText;

ZipEntry Entry(std::string name, std::string_view data) {
  return ZipEntry{std::move(name), std::vector<std::uint8_t>(data.begin(), data.end())};
}

std::uint32_t Read16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8;
}

std::uint32_t Read32(const std::string& bytes, std::size_t at) {
  return Read16(bytes, at) | Read16(bytes, at + 2) << 16;
}

TEST(ZipWriterTest, EmptyListGivesOnlyTheEndRecord) {
  TempFolder folder;
  const auto path = folder / "empty.zip";
  ASSERT_TRUE(WriteZip(path, {}, {}));
  const std::string bytes = ReadText(path).value_or("");
  ASSERT_EQ(bytes.size(), 22u);
  EXPECT_EQ(Read32(bytes, 0), 0x06054b50u);
  EXPECT_EQ(Read16(bytes, 8), 0u);
  EXPECT_EQ(Read16(bytes, 10), 0u);
  EXPECT_EQ(Read32(bytes, 12), 0u);
  EXPECT_EQ(Read32(bytes, 16), 0u);
  EXPECT_EQ(Read16(bytes, 20), 0u);
}

TEST(ZipWriterTest, OneSmallMemberHasTheExactLayout) {
  TempFolder folder;
  const auto path = folder / "one.zip";
  ASSERT_TRUE(WriteZip(path, {Entry("a.txt", "abc")}, {}));
  const std::string bytes = ReadText(path).value_or("");
  ASSERT_EQ(bytes.size(), 111u);
  const std::uint32_t crc = 0x352441C2u;  // CRC-32 of "abc"

  // Local header at 0, name at 30, data at 35.
  EXPECT_EQ(Read32(bytes, 0), 0x04034b50u);
  EXPECT_EQ(Read16(bytes, 4), 20u);
  EXPECT_EQ(Read16(bytes, 6), 0x0800u);
  EXPECT_EQ(Read16(bytes, 8), 0u);
  const std::uint32_t time = Read16(bytes, 10);
  const std::uint32_t date = Read16(bytes, 12);
  EXPECT_GE(date >> 9, 44u);  // written in 2024 or later
  EXPECT_EQ(Read32(bytes, 14), crc);
  EXPECT_EQ(Read32(bytes, 18), 3u);
  EXPECT_EQ(Read32(bytes, 22), 3u);
  EXPECT_EQ(Read16(bytes, 26), 5u);
  EXPECT_EQ(Read16(bytes, 28), 0u);
  EXPECT_EQ(bytes.substr(30, 8), "a.txtabc");

  // Central directory at 38, 51 bytes long.
  EXPECT_EQ(Read32(bytes, 38), 0x02014b50u);
  EXPECT_EQ(Read16(bytes, 42), 20u);
  EXPECT_EQ(Read16(bytes, 44), 20u);
  EXPECT_EQ(Read16(bytes, 46), 0x0800u);
  EXPECT_EQ(Read16(bytes, 48), 0u);
  EXPECT_EQ(Read16(bytes, 50), time);
  EXPECT_EQ(Read16(bytes, 52), date);
  EXPECT_EQ(Read32(bytes, 54), crc);
  EXPECT_EQ(Read32(bytes, 58), 3u);
  EXPECT_EQ(Read32(bytes, 62), 3u);
  EXPECT_EQ(Read16(bytes, 66), 5u);
  for (std::size_t at : {68u, 70u, 72u, 74u})
    EXPECT_EQ(Read16(bytes, at), 0u) << at;
  EXPECT_EQ(Read32(bytes, 76), 0u);  // external attributes
  EXPECT_EQ(Read32(bytes, 80), 0u);  // local header offset
  EXPECT_EQ(bytes.substr(84, 5), "a.txt");

  // End record at 89.
  EXPECT_EQ(Read32(bytes, 89), 0x06054b50u);
  EXPECT_EQ(Read16(bytes, 97), 1u);
  EXPECT_EQ(Read16(bytes, 99), 1u);
  EXPECT_EQ(Read32(bytes, 101), 51u);
  EXPECT_EQ(Read32(bytes, 105), 38u);
}

TEST(ZipWriterTest, StandardToolsReadTheArchive) {
  TempFolder folder;
  const auto path = folder / "tools.zip";
  std::string large(300 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < large.size(); ++i)
    large[i] = static_cast<char>(i * 7 + i / 251);
  const std::vector<ZipEntry> entries = {
      Entry("report.txt", "first member\n"),
      Entry("logs/empty.log", ""),
      Entry("logs/earlier/r\xC3\xA9sum\xC3\xA9-\xE6\x97\xA5\xE6\x9C\xAC.txt", "non-ASCII name\n"),
      Entry("media/large.bin", large),
  };
  ASSERT_TRUE(WriteZip(path, entries, {}));

  const ToolRun test = RunTool({"unzip", "-t", path.string()});
  EXPECT_EQ(test.exit_code, 0) << test.output;
  EXPECT_NE(test.output.find("No errors detected"), std::string::npos) << test.output;

  const ToolRun info = RunTool({"zipinfo", path.string()});
  EXPECT_EQ(info.exit_code, 0) << info.output;
  EXPECT_NE(info.output.find("4 files, 307245 bytes uncompressed"), std::string::npos)
      << info.output;
  // Debian's unzip shows names of archives made on MS-DOS through the OEM code page whatever
  // flag bit 11 says, so only the ASCII names can be compared in its listing; the UTF-8 name
  // is checked byte for byte in the central directory below.
  for (const char* name : {"report.txt", "logs/empty.log", "media/large.bin"}) {
    EXPECT_NE(info.output.find(name), std::string::npos) << name << "\n" << info.output;
  }
  const ToolRun details = RunTool({"zipinfo", "-v", path.string()});
  EXPECT_EQ(details.exit_code, 0) << details.output;
  EXPECT_EQ(details.output.find("warning"), std::string::npos) << details.output;

  const std::string bytes = ReadText(path).value_or("");
  ASSERT_GE(bytes.size(), 22u);
  std::size_t at = Read32(bytes, bytes.size() - 6);  // the central directory's offset
  for (const ZipEntry& entry : entries) {
    ASSERT_LE(at + 46, bytes.size());
    ASSERT_EQ(Read32(bytes, at), 0x02014b50u);
    EXPECT_EQ(Read16(bytes, at + 8), 0x0800u);
    const std::size_t name_length = Read16(bytes, at + 28);
    EXPECT_EQ(bytes.substr(at + 46, name_length), entry.name);
    at += 46 + name_length;
  }

  // Every member's content, in archive order.
  std::string contents;
  for (const ZipEntry& entry : entries)
    contents.append(entry.data.begin(), entry.data.end());
  const ToolRun extracted = RunTool({"unzip", "-p", path.string()});
  EXPECT_EQ(extracted.exit_code, 0);
  EXPECT_TRUE(extracted.output == contents) << "extracted " << extracted.output.size() << " bytes";
}

TEST(ZipWriterTest, CancellingAtAnyPollLeavesTheEarlierArchive) {
  TempFolder folder;
  const auto path = folder / "crash.zip";
  WriteText(path, "earlier archive");
  // 200 KiB: four CRC blocks and four copied pieces, then one written piece.
  const std::vector<ZipEntry> entries = {Entry("big.bin", std::string(200 * 1024, 'x')),
                                         Entry("small.txt", "s")};

  int polls = 0;
  const auto counting = [&polls] {
    ++polls;
    return false;
  };
  const auto scratch = folder / "scratch.zip";
  ASSERT_TRUE(WriteZip(scratch, entries, counting));
  ASSERT_TRUE(std::filesystem::remove(scratch));
  // 1 + 4 + 4 for the big member, 1 + 1 + 1 for the small one, 1 for the final write.
  ASSERT_EQ(polls, 13);

  for (int stop_at = 1; stop_at <= polls; ++stop_at) {
    int calls = 0;
    EXPECT_FALSE(WriteZip(path, entries, [&] { return ++calls == stop_at; })) << stop_at;
    EXPECT_EQ(ReadText(path), "earlier archive") << stop_at;
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"crash.zip"}) << stop_at;
  }
}

TEST(ZipWriterTest, CancelledFirstArchiveCreatesNothing) {
  TempFolder folder;
  EXPECT_FALSE(WriteZip(folder / "new.zip", {Entry("a.txt", "abc")}, [] { return true; }));
  EXPECT_TRUE(folder.Names().empty());
}

TEST(ZipWriterTest, SecondArchiveForTheSamePathDuringThePublishIsRefused) {
  TempFolder folder;
  const auto path = folder / "same.zip";
  std::optional<bool> second;
  const std::vector<ZipEntry> entries = {Entry("a.txt", "abc")};
  // The last poll happens inside the final write, while the first publish holds the target.
  int calls = 0;
  ASSERT_TRUE(WriteZip(path, entries, [&] {
    if (++calls == 4) second = WriteZip(path, {Entry("b.txt", "other")}, {});
    return false;
  }));
  EXPECT_EQ(second, false);
  EXPECT_EQ(ReadText(path)->size(), 111u);
}

TEST(ZipWriterTest, RefusesWhatThePlainFormCannotHold) {
  TempFolder folder;
  const auto path = folder / "limits.zip";

  EXPECT_FALSE(WriteZip(path, {Entry(std::string(65536, 'n'), "")}, {}));
  EXPECT_FALSE(WriteZip(path, std::vector<ZipEntry>(65536), {}));
  EXPECT_TRUE(folder.Names().empty());

  ASSERT_TRUE(WriteZip(path, std::vector<ZipEntry>(65535), {}));
  const std::string bytes = ReadText(path).value_or("");
  ASSERT_EQ(bytes.size(), 65535u * 76 + 22);
  EXPECT_EQ(Read16(bytes, bytes.size() - 12), 65535u);

  EXPECT_TRUE(WriteZip(folder / "long-name.zip", {Entry(std::string(65535, 'n'), "")}, {}));
}

TEST(ZipWriterTest, FailsWhenTheFolderIsMissing) {
  TempFolder folder;
  EXPECT_FALSE(WriteZip(folder / "missing" / "a.zip", {Entry("a.txt", "abc")}, {}));
  EXPECT_TRUE(folder.Names().empty());
}

}  // namespace
}  // namespace crl::platform
