#include "export/staging/export_staging_journal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/files/sibling_names.h"
#include "platform/testing/child_process.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"
#include "platform/testing/unprivileged.h"

namespace rhv::exporting {
namespace {

using crl::platform::testing::TempFolder;

std::uint64_t ThisPid() {
  return static_cast<std::uint64_t>(::getpid());
}

void WriteBytes(const std::filesystem::path& path, std::size_t size) {
  std::ofstream file(path, std::ios::binary);
  file << std::string(size, 'x');
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
}

// A pid that no process has now: a child that has ended and been reaped.
std::uint64_t EndedPid() {
  crl::platform::testing::ChildProcess child([] { return 0; });
  child.Wait();
  return static_cast<std::uint64_t>(child.Pid());
}

struct Journal {
  TempFolder root{"rhv-staging"};
  std::filesystem::path folder = root.path() / "export-staging";
  std::filesystem::path output = root.path() / "out" / "movie.mp4";
  std::filesystem::path staging = root.path() / "out" / "movie.tmp-0a1b2c3d.mp4";
  Journal() { std::filesystem::create_directories(root.path() / "out"); }
};

TEST(ExportStagingJournalTest, RecordNameHashesTheNormalOutput) {
  const auto path = ExportStagingRecordPath("/j", "/videos/./a/../movie.mp4", 4812);
  EXPECT_EQ(path, ExportStagingRecordPath("/j", "/videos/movie.mp4", 4812));
  const std::string name = path.filename().string();
  EXPECT_EQ(name.substr(0, 5), "4812-");
  EXPECT_EQ(name.size(), 5u + 16u + 5u);
  EXPECT_EQ(name.substr(21), ".json");
  EXPECT_NE(path, ExportStagingRecordPath("/j", "/videos/Movie.mp4", 4812)) << "case counts";
  // The hash of an empty text is the start value itself: a check of the constant.
  EXPECT_TRUE(ExportStagingRecordPath("/j", "", 1).empty());
  EXPECT_TRUE(ExportStagingRecordPath("", "/a.mp4", 1).empty());
  EXPECT_TRUE(ExportStagingRecordPath("/j", "/a.mp4", 0).empty());
  // FNV-1a of the UTF-16 units of "/": (0x14650fb0739d0383 ^ 0x2f) * 0x100000001b3.
  const std::uint64_t expected = (0x14650fb0739d0383ULL ^ 0x2fULL) * 0x100000001b3ULL;
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(expected));
  EXPECT_EQ(ExportStagingRecordPath("/j", "/", 7).filename().string(),
            std::string("7-") + digits + ".json");
}

TEST(ExportStagingJournalTest, WriteThenReadThenRemove) {
  Journal j;
  ASSERT_TRUE(WriteExportStagingRecord(j.folder, j.output, j.staging, ThisPid()));
  const auto recordPath = ExportStagingRecordPath(j.folder, j.output, ThisPid());
  const ExportStagingRecord record = ReadExportStagingRecord(recordPath);
  ASSERT_TRUE(record.valid);
  EXPECT_EQ(record.ownerProcessId, ThisPid());
  EXPECT_EQ(record.outputPath, j.output);
  EXPECT_EQ(record.stagingPath, j.staging);
  EXPECT_EQ(record.ownerHost, ThisMachineId());
  EXPECT_EQ(record.ownerStartTime, ProcessStartTime(ThisPid()));
  EXPECT_NE(record.ownerStartTime, 0u);
  EXPECT_TRUE(IsExportStagingOwnerAlive(record));
  // Writing again keeps the previous content as ".bak"; removal takes both.
  ASSERT_TRUE(WriteExportStagingRecord(j.folder, j.output,
                                       crl::platform::TemporarySiblingPath(j.output), ThisPid()));
  RemoveExportStagingRecord(j.folder, j.output, ThisPid());
  EXPECT_TRUE(std::filesystem::is_empty(j.folder));
}

TEST(ExportStagingJournalTest, WritesRefusedForUntrustedPairs) {
  Journal j;
  const auto other = j.root.path() / "elsewhere" / "movie.tmp-0a1b2c3d.mp4";
  struct Case {
    std::filesystem::path folder, output, staging;
    std::uint64_t pid;
  };
  const Case cases[] = {
      {"", j.output, j.staging, 5},
      {j.folder, j.output, j.staging, 0},
      {j.folder, "out/movie.mp4", j.staging, 5},  // not absolute
      {j.folder, j.output, "", 5},
      {j.folder, j.output, j.output, 5},  // the output itself
      {j.folder, j.output, other, 5},     // another folder
      {j.folder, j.output, j.root.path() / "out" / "movie.tmp-XYZ.mp4", 5},
      {j.folder, j.output, j.root.path() / "out" / "other.tmp-0a.mp4", 5},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(WriteExportStagingRecord(c.folder, c.output, c.staging, c.pid))
        << c.output << " " << c.staging;
  }
  EXPECT_FALSE(std::filesystem::exists(j.folder));
}

TEST(ExportStagingJournalTest, ReaderAcceptsOnlyWholeTrustedRecords) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"good",
       R"({"version":1,"owner_process_id":12,"output_path":"/v/a.mp4",)"
       R"("staging_path":"/v/a.tmp-0f.mp4"})",
       true},
      {"extra keys are ignored",
       R"({"version":1,"owner_process_id":12,"output_path":"/v/a.mp4",)"
       R"("staging_path":"/v/./a.tmp-0f.mp4","later":[1,2]})",
       true},
      {"version 2",
       R"({"version":2,"owner_process_id":12,"output_path":"/v/a.mp4",)"
       R"("staging_path":"/v/a.tmp-0f.mp4"})",
       false},
      {"no owner", R"({"version":1,"output_path":"/v/a.mp4","staging_path":"/v/a.tmp-0f.mp4"})",
       false},
      {"owner 0",
       R"({"version":1,"owner_process_id":0,"output_path":"/v/a.mp4",)"
       R"("staging_path":"/v/a.tmp-0f.mp4"})",
       false},
      {"relative output",
       R"({"version":1,"owner_process_id":12,"output_path":"v/a.mp4",)"
       R"("staging_path":"v/a.tmp-0f.mp4"})",
       false},
      {"staging elsewhere",
       R"({"version":1,"owner_process_id":12,"output_path":"/v/a.mp4",)"
       R"("staging_path":"/w/a.tmp-0f.mp4"})",
       false},
      {"staging is the output",
       R"({"version":1,"owner_process_id":12,"output_path":"/v/a.mp4",)"
       R"("staging_path":"/v/a.mp4"})",
       false},
      {"staging climbs out",
       R"({"version":1,"owner_process_id":12,"output_path":"/v/a.mp4",)"
       R"("staging_path":"/v/x/../../etc/a.tmp-0f.mp4"})",
       false},
      {"not an object", R"([1])", false},
      {"truncated", R"({"version":1,"owner_process_id":12,"output_pa)", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    const ExportStagingRecord record = ParseExportStagingRecord(c.text);
    EXPECT_EQ(record.valid, c.valid) << c.name;
    if (!c.valid) {
      EXPECT_TRUE(record.outputPath.empty() && record.stagingPath.empty()) << c.name;
    }
  }
  EXPECT_EQ(ParseExportStagingRecord(cases[1].text).stagingPath, "/v/a.tmp-0f.mp4");
}

TEST(ExportStagingJournalTest, SweepRemovesAbandonedStagingFilesOnly) {
  Journal j;
  const std::uint64_t dead = EndedPid();
  const auto out = j.root.path() / "out";
  // Two abandoned exports of 1 MB and 3 MB.
  WriteBytes(out / "b.tmp-01.mp4", 1 << 20);
  WriteBytes(out / "a.tmp-02.mov", 3 << 20);
  ASSERT_TRUE(WriteExportStagingRecord(j.folder, out / "b.mp4", out / "b.tmp-01.mp4", dead));
  ASSERT_TRUE(WriteExportStagingRecord(j.folder, out / "a.mov", out / "a.tmp-02.mov", dead));
  // A live owner's file stays, however old.
  WriteBytes(out / "live.tmp-03.mp4", 10);
  ASSERT_TRUE(
      WriteExportStagingRecord(j.folder, out / "live.mp4", out / "live.tmp-03.mp4", ThisPid()));
  // A record whose staging file is gone is dropped without counting.
  ASSERT_TRUE(WriteExportStagingRecord(j.folder, out / "gone.mp4", out / "gone.tmp-04.mp4", dead));
  // A foreign record naming the output itself deletes nothing.
  WriteBytes(out / "keep.mp4", 5);
  WriteText(j.folder / "9-0000000000000000.json",
            R"({"version":1,"owner_process_id":9,"output_path":")" + (out / "keep.mp4").string() +
                R"(","staging_path":")" + (out / "keep.mp4").string() + R"("})");
  WriteText(j.folder / "broken.json", "{");
  WriteText(j.folder / "notes.txt", "{");
  // A record that is a link is never followed.
  std::filesystem::create_symlink(j.folder / "broken.json", j.folder / "link.json");
  // A staging "file" that is a folder is kept for a later sweep.
  std::filesystem::create_directory(out / "dir.tmp-05.mp4");
  ASSERT_TRUE(WriteExportStagingRecord(j.folder, out / "dir.mp4", out / "dir.tmp-05.mp4", dead));

  const ExportStagingSweep sweep = ListExportStagingRecords(j.folder, IsExportStagingOwnerAlive);
  EXPECT_TRUE(sweep.error.empty());
  EXPECT_EQ(sweep.removedCount, 2);
  EXPECT_EQ(sweep.removedBytes, 4u << 20);
  EXPECT_EQ(sweep.removedOutputs, (std::vector<std::u16string>{u"a.mov", u"b.mp4"}));
  EXPECT_EQ(sweep.unreadableCount, 2);
  EXPECT_FALSE(std::filesystem::exists(out / "b.tmp-01.mp4"));
  EXPECT_FALSE(std::filesystem::exists(out / "a.tmp-02.mov"));
  EXPECT_TRUE(std::filesystem::exists(out / "live.tmp-03.mp4"));
  EXPECT_TRUE(std::filesystem::exists(out / "keep.mp4"));
  EXPECT_TRUE(std::filesystem::exists(out / "dir.tmp-05.mp4"));
  EXPECT_TRUE(std::filesystem::exists(j.folder / "notes.txt"));
  EXPECT_TRUE(
      std::filesystem::exists(ExportStagingRecordPath(j.folder, out / "live.mp4", ThisPid())));
  EXPECT_TRUE(std::filesystem::exists(ExportStagingRecordPath(j.folder, out / "dir.mp4", dead)));
  EXPECT_FALSE(std::filesystem::exists(ExportStagingRecordPath(j.folder, out / "gone.mp4", dead)));
  EXPECT_FALSE(std::filesystem::exists(ExportStagingRecordPath(j.folder, out / "b.mp4", dead)));

  // Without a callback every owner counts as gone.
  const ExportStagingSweep second = ListExportStagingRecords(j.folder, {});
  EXPECT_EQ(second.removedCount, 1);
  EXPECT_FALSE(std::filesystem::exists(out / "live.tmp-03.mp4"));

  EXPECT_EQ(ListExportStagingRecords("", {}).removedCount, 0);
  EXPECT_EQ(ListExportStagingRecords(j.root.path() / "missing", {}).removedCount, 0);
  EXPECT_EQ(ListExportStagingRecords(out / "keep.mp4", {}).unreadableCount, 0);
}

// A journal in a home shared over the network holds records of other machines: their process
// ids mean nothing here, so those exports are treated as running.
TEST(ExportStagingJournalTest, OwnersOnOtherMachinesAndReusedIdsAreToldApart) {
  Journal j;
  const std::uint64_t dead = EndedPid();
  const std::string staging = j.staging.string();
  const std::string output = j.output.string();
  auto recordText = [&](std::uint64_t pid, const std::string& host, std::uint64_t start) {
    std::string text = R"({"version":1,"owner_process_id":)" + std::to_string(pid) +
                       R"(,"output_path":")" + output + R"(","staging_path":")" + staging + '"';
    if (!host.empty()) text += R"(,"host":")" + host + '"';
    if (start != 0) text += R"(,"owner_start_time":)" + std::to_string(start);
    return text + "}";
  };
  const std::uint64_t myStart = ProcessStartTime(ThisPid());
  ASSERT_NE(myStart, 0u);
  struct Case {
    const char* name;
    std::uint64_t pid;
    std::string host;
    std::uint64_t start;
    bool alive;
  };
  const Case cases[] = {
      {"other machine, id dead here", dead, "0123456789abcdef0123456789abcdef", 0, true},
      {"this machine, dead", dead, ThisMachineId(), 0, false},
      {"this machine, alive", ThisPid(), ThisMachineId(), myStart, true},
      {"this machine, id reused", ThisPid(), ThisMachineId(), myStart + 1, false},
      {"older record without host, dead", dead, "", 0, false},
      {"older record without host, alive", ThisPid(), "", 0, true},
  };
  for (const Case& c : cases) {
    const ExportStagingRecord record = ParseExportStagingRecord(recordText(c.pid, c.host, c.start));
    ASSERT_TRUE(record.valid) << c.name;
    EXPECT_EQ(IsExportStagingOwnerAlive(record), c.alive) << c.name;
  }

  // And the sweep leaves the other machine's staging file in place.
  WriteBytes(j.staging, 100);
  std::filesystem::create_directories(j.folder);
  WriteText(j.folder / (std::to_string(dead) + "-1.json"),
            recordText(dead, "0123456789abcdef0123456789abcdef", 5));
  EXPECT_EQ(ListExportStagingRecords(j.folder, IsExportStagingOwnerAlive).removedCount, 0);
  EXPECT_TRUE(std::filesystem::exists(j.staging));
}

TEST(ExportStagingJournalTest, ProcessLiveness) {
  EXPECT_FALSE(IsProcessAlive(0));
  EXPECT_FALSE(IsProcessAlive(std::uint64_t{1} << 40));
  EXPECT_TRUE(IsProcessAlive(ThisPid()));
  EXPECT_FALSE(IsProcessAlive(EndedPid()));
  // A process that exists but may not be signalled (init, seen by an unprivileged user).
  EXPECT_TRUE(crl::platform::testing::RunUnprivileged([] { return IsProcessAlive(1); }));
  EXPECT_EQ(ProcessStartTime(0), 0u);
  EXPECT_EQ(ProcessStartTime(EndedPid()), 0u);
}

// An editor killed while it staged an export leaves the staging file and its record; the next
// start's sweep removes both.
TEST(ExportStagingJournalTest, AKilledExportIsSweptAtTheNextStart) {
  Journal j;
  crl::platform::testing::ChildProcess child([&] {
    const std::uint64_t self = static_cast<std::uint64_t>(::getpid());
    const auto staging = crl::platform::TemporarySiblingPath(j.output);
    WriteBytes(staging, 4096);
    if (!WriteExportStagingRecord(j.folder, j.output, staging, self)) return 1;
    ::pause();  // exporting until killed
    return 0;
  });
  ASSERT_TRUE(child.Started());
  const auto recordPath =
      ExportStagingRecordPath(j.folder, j.output, static_cast<std::uint64_t>(child.Pid()));
  // Until the record is there the child is still starting.
  ASSERT_TRUE(
      crl::platform::test_sync::Eventually([&] { return std::filesystem::exists(recordPath); }));
  EXPECT_EQ(ListExportStagingRecords(j.folder, IsExportStagingOwnerAlive).removedCount, 0)
      << "a running export is left alone";
  ::kill(child.Pid(), SIGKILL);
  EXPECT_EQ(child.Wait(), -1);
  const ExportStagingSweep sweep = ListExportStagingRecords(j.folder, IsExportStagingOwnerAlive);
  EXPECT_EQ(sweep.removedCount, 1);
  EXPECT_EQ(sweep.removedBytes, 4096u);
  EXPECT_TRUE(std::filesystem::is_empty(j.folder));
  EXPECT_TRUE(std::filesystem::is_empty(j.root.path() / "out"));
}

}  // namespace
}  // namespace rhv::exporting
