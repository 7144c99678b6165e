#include "platform/crash_handlers/crash_dump.h"

#include <signal.h>
#include <sys/stat.h>
#include <ucontext.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/testing/temp_folder.h"

namespace crl::platform {
namespace {

// One record of a dump: its type and bytes.
struct Record {
  uint32_t type = 0;
  std::string bytes;
};

template <typename T>
T Get(const std::string& bytes, std::size_t at) {
  T value{};
  if (at + sizeof(T) <= bytes.size()) std::memcpy(&value, bytes.data() + at, sizeof(T));
  return value;
}

// The records after a valid header; empty when the header is wrong.
std::vector<Record> Records(const std::string& file) {
  std::vector<Record> records;
  if (file.size() < 16 || file.compare(0, 8, std::string("CRLDUMP\0", 8)) != 0) return records;
  if (Get<uint32_t>(file, 8) != kCrashDumpVersion) return records;
  const uint32_t count = Get<uint32_t>(file, 12);
  std::size_t at = 16;
  for (uint32_t i = 0; i < count && at + 16 <= file.size(); ++i) {
    const uint32_t type = Get<uint32_t>(file, at);
    const uint64_t length = Get<uint64_t>(file, at + 8);
    records.push_back({type, file.substr(at + 16, length)});
    at += 16 + length + (8 - length % 8) % 8;
  }
  EXPECT_EQ(at, file.size());
  return records;
}

TEST(CrashDumpTest, HoldsThreadRegistersStackFramesAndMaps) {
  testing::TempFolder folder;
  ucontext_t context{};
  ASSERT_EQ(getcontext(&context), 0);
  CrashDumpInputs inputs;
  inputs.threadId = 4242;
  inputs.signal = SIGSEGV;
  inputs.signalCode = 2;
  inputs.faultAddress = 0x1234;
  inputs.instructionAddress = 0x5678;
  inputs.context = &context;
  inputs.frames = {0x1111, 0x2222};
  const auto path = folder / "crash.dmp";
  ASSERT_TRUE(WriteCrashDump(path, inputs));

  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  const std::vector<Record> records = Records(testing::ReadFile(path));
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].type, 1u);
  EXPECT_EQ(Get<uint64_t>(records[0].bytes, 0), 4242u);
  EXPECT_EQ(Get<int32_t>(records[0].bytes, 8), SIGSEGV);
  EXPECT_EQ(Get<int32_t>(records[0].bytes, 12), 2);
  EXPECT_EQ(Get<uint64_t>(records[0].bytes, 16), 0x1234u);
  EXPECT_EQ(Get<uint64_t>(records[0].bytes, 24), 0x5678u);

  EXPECT_EQ(records[1].type, 2u);
  ASSERT_EQ(records[1].bytes.size(), 8u * NGREG);
  const auto stackPointer = static_cast<uint64_t>(context.uc_mcontext.gregs[REG_RSP]);
  EXPECT_EQ(Get<uint64_t>(records[1].bytes, 8 * REG_RSP), stackPointer);

  EXPECT_EQ(records[2].type, 3u);
  EXPECT_EQ(Get<uint64_t>(records[2].bytes, 0), stackPointer - 128);
  EXPECT_GT(records[2].bytes.size(), 8u + 128u);
  EXPECT_LE(records[2].bytes.size(), 8u + kCrashDumpStackBytes);

  EXPECT_EQ(records[3].type, 4u);
  EXPECT_EQ(Get<uint64_t>(records[3].bytes, 0), 2u);
  EXPECT_EQ(Get<uint64_t>(records[3].bytes, 16), 0x2222u);

  EXPECT_EQ(records[4].type, 5u);
  EXPECT_NE(records[4].bytes.find("[stack]"), std::string::npos);
}

TEST(CrashDumpTest, WithoutAContextThereAreNoRegistersOrStack) {
  testing::TempFolder folder;
  CrashDumpInputs inputs;
  inputs.threadId = 1;
  ASSERT_TRUE(WriteCrashDump(folder / "crash.dmp", inputs));
  const std::vector<Record> records = Records(testing::ReadFile(folder / "crash.dmp"));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].type, 1u);
  EXPECT_EQ(records[1].type, 4u);
  EXPECT_EQ(records[2].type, 5u);
}

TEST(CrashDumpTest, AnUnwritablePlaceLeavesNoFile) {
  testing::TempFolder folder;
  EXPECT_FALSE(WriteCrashDump(folder / "missing" / "crash.dmp", {}));
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

}  // namespace
}  // namespace crl::platform
