#include "app/context/command_origin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/scoped_environment.h"
#include "platform/testing/temp_folder.h"

namespace rhv::app {
// Outside any anonymous namespace so that the trace can name it from the dynamic symbols.
namespace trace_test {
[[gnu::noinline]] void OnClickForTrace(CommandOriginTrace& trace, std::u16string_view label) {
  trace.Write(label, "applied");
  asm volatile("");  // keeps the call from becoming a tail call
}
[[gnu::noinline]] std::string_view RunTickStageForTrace(CommandOriginTrace& trace) {
  const std::string_view origin = trace.Attribute().second;
  asm volatile("");
  return origin;
}
}  // namespace trace_test

namespace {

using crl::platform::testing::ReadFile;
using crl::platform::testing::ScopedEnvironment;
using crl::platform::testing::TempFolder;

TEST(ClassifyCommandOriginTest, Table) {
  struct Case {
    const char* name;
    std::int32_t score;
  };
  const Case cases[] = {
      {"rhv::ui::Button::OnClick()", 3},
      {"crl::ui::Window::DispatchPointer(int)", 3},
      {"CommandRegistry::Run", 3},
      {"rhv::RhvCommandService::Handle", 2},
      {"AutomationHost::Call", 2},
      {"RHVApp::Tick()", 1},
      {"EventPump", 1},
      {"OnComplete", 1},
      {"onclick", 0},
      {"?", 0},
      {"", 0},
      {"RhvAutomationHost::OnKeyDown", 3},  // the highest table wins
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClassifyCommandOrigin(c.name), c.score) << c.name;
}

TEST(CommandOriginTraceTest, OffSettingsWriteNothing) {
  for (const char* setting : {static_cast<const char*>(nullptr), "", "0"}) {
    CommandOriginTrace trace(setting);
    EXPECT_FALSE(trace.Enabled());
    trace.Write(u"Move", "applied");  // no file, no crash
  }
}

TEST(CommandOriginTraceTest, PathSettingAppendsEntries) {
  TempFolder folder("rhv-trace");
  const std::string path = (folder / "sub" / "trace.log").string();
  CommandOriginTrace trace(path.c_str());
  ASSERT_TRUE(trace.Enabled());
  trace_test::OnClickForTrace(trace, u"Move \u00e9 Clip");
  trace.Write(u"Cut", "refused");
  const std::string text = ReadFile(path);
  EXPECT_EQ(text.rfind("[gesture] applied Move ? Clip\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("OnClickForTrace"), std::string::npos);
  EXPECT_NE(text.find("\r\n\r\n[UNATTRIBUTED] refused Cut\r\n"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("\r\n\r\n"));
}

TEST(CommandOriginTraceTest, OneMeansTheDataFolder) {
  TempFolder folder("rhv-data");
  ScopedEnvironment data("RHV_DATA_DIR", folder.path().c_str());
  for (const char* setting : {"1", "assert"}) {
    CommandOriginTrace trace(setting);
    EXPECT_EQ(trace.Path(), folder / "command-origin.log");
    trace.Write(u"Move", "no-change");
  }
  EXPECT_NE(ReadFile(folder / "command-origin.log").find("] no-change Move"), std::string::npos);
}

TEST(CommandOriginTraceTest, UnwritablePathLosesOnlyThatEntry) {
  TempFolder folder("rhv-trace");
  const std::string path = folder.path().string();  // a folder, not a file
  CommandOriginTrace trace(path.c_str());
  trace.Write(u"Move", "applied");
  EXPECT_TRUE(std::filesystem::is_directory(folder.path()));
}

TEST(CommandOriginTraceTest, ThreadsAttributeAndWriteAtOnce) {
  TempFolder folder("rhv-trace");
  const std::string path = (folder / "trace.log").string();
  CommandOriginTrace trace(path.c_str());
  ASSERT_TRUE(trace.Enabled());
  constexpr int kCalls = 40;
  // Each thread's stack brings frames that the others have not resolved yet.
  std::atomic<int> wrong{0};
  std::vector<std::thread> attributors;
  for (int t = 0; t < 3; ++t) {
    attributors.emplace_back([&] {
      for (int i = 0; i < kCalls; ++i) {
        if (trace_test::RunTickStageForTrace(trace) != "deferred") ++wrong;
      }
    });
  }
  for (int i = 0; i < kCalls; ++i)
    trace_test::OnClickForTrace(trace, u"Move");
  for (std::thread& thread : attributors)
    thread.join();

  EXPECT_EQ(wrong, 0);
  const std::string text = ReadFile(path);
  std::size_t entries = 0;
  for (std::size_t at = text.find("[gesture] applied Move\r\n"); at != std::string::npos;
       at = text.find("[gesture] applied Move\r\n", at + 1)) {
    ++entries;
  }
  EXPECT_EQ(entries, static_cast<std::size_t>(kCalls));
}

TEST(EditorDataFolderTest, NamedFolderWins) {
  ScopedEnvironment data("RHV_DATA_DIR", "/some/where");
  EXPECT_EQ(EditorDataFolder(), std::filesystem::path("/some/where"));
}

}  // namespace
}  // namespace rhv::app
