#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "media/capture/frames/capture_frame_ring.h"
#include "media/capture/testing/x_desktop.h"
#include "media/capture/x11/window_discovery.h"
#include "media/capture/x11/x11_capture_sources.h"
#include "platform/testing/test_sync.h"
#include "platform/text/text_conversion.h"

namespace rhv::media::capture {
namespace {

using crl::platform::test_sync::Eventually;
using testing::ForeignWindow;
using testing::PrivateDesktop;

std::string OwnExecutable() {
  return std::filesystem::read_symlink("/proc/self/exe").filename().string();
}

std::vector<std::string> Ids(const std::vector<WindowInfo>& windows) {
  std::vector<std::string> ids;
  for (const WindowInfo& window : windows) ids.push_back(window.id);
  return ids;
}

// A window made by the test process itself, with what a window manager reads of it.
xcb_window_t OwnWindow(PrivateDesktop& desktop, const std::string& title, std::uint16_t width,
                       std::uint16_t height, const char* type, bool ownPid, bool transient) {
  xcb_connection_t* c = desktop.Connection();
  const xcb_window_t window = xcb_generate_id(c);
  const xcb_window_t root = desktop.Root();
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, width, height, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(title.size()), title.data());
  if (type != nullptr) {
    const xcb_atom_t atom = testing::InternAtom(c, type);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window,
                        testing::InternAtom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                        &atom);
  }
  if (ownPid) {
    const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, testing::InternAtom(c, "_NET_WM_PID"),
                        XCB_ATOM_CARDINAL, 32, 1, &pid);
  }
  if (transient) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &root);
  }
  xcb_map_window(c, window);
  xcb_flush(c);
  return window;
}

// Asks the window manager, as a pager would, to change a window of another program.
void AskWindowManager(PrivateDesktop& desktop, xcb_window_t window, const char* message,
                      std::uint32_t value) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = testing::InternAtom(desktop.Connection(), message);
  event.data.data32[0] = value;
  event.data.data32[1] = 2;  // from a pager
  xcb_send_event(desktop.Connection(), 0, desktop.Root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(desktop.Connection());
}

TEST(WindowDiscoveryTest, ListsTheWindowsOfOtherProgramsTopmostFirst) {
  PrivateDesktop desktop;
  ASSERT_TRUE(desktop.Ready());
  ForeignWindow first("First", 200, 100, 0x00FF00);
  ForeignWindow second("Second", 220, 110, 0x00FF00);
  ForeignWindow thin("Thin", 200, 31, 0x00FF00);
  ForeignWindow blank("   ", 200, 100, 0x00FF00);
  ForeignWindow minimised("Minimised", 200, 100, 0x00FF00);
  ForeignWindow away("Away", 200, 100, 0x00FF00);
  OwnWindow(desktop, "Editor", 300, 200, nullptr, true, false);
  OwnWindow(desktop, "Tool", 300, 200, "_NET_WM_WINDOW_TYPE_UTILITY", false, false);
  OwnWindow(desktop, "Owned", 300, 200, nullptr, false, true);
  OwnWindow(desktop, "Unknown", 300, 200, nullptr, false, false);
  const std::string app = OwnExecutable();
  std::vector<WindowInfo> windows;
  ASSERT_TRUE(Eventually([&] {
    windows = ListWindows();
    return windows.size() == 6;
  })) << ::testing::PrintToString(Ids(windows)) << " own " << OwnExecutable();
  // The window manager minimises one window and moves another to the second desktop.
  WindowInfo found;
  ASSERT_TRUE(FindWindow(windows, app + "|Minimised", &found));
  AskWindowManager(desktop, found.handle, "WM_CHANGE_STATE", 3);  // iconic
  ASSERT_TRUE(FindWindow(windows, app + "|Away", &found));
  AskWindowManager(desktop, found.handle, "_NET_WM_DESKTOP", 1);
  ASSERT_TRUE(Eventually([&] {
    windows = ListWindows();
    return windows.size() == 4;
  })) << ::testing::PrintToString(Ids(windows));
  // Two windows of the test's children, one of unknown program, then the frontmost entry.
  const std::vector<std::string> ids = Ids(windows);
  EXPECT_NE(std::find(ids.begin(), ids.end(), app + "|First"), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), app + "|Second"), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), "|Unknown"), ids.end());
  EXPECT_EQ(ids.back(), app + "|*");
  EXPECT_EQ(windows.back().name, u"Frontmost window of " + crl::platform::WidenText(app));
  EXPECT_EQ(windows.back().handle, XCB_NONE);
  const auto second_entry = std::find_if(windows.begin(), windows.end(),
                                         [&](const WindowInfo& w) { return w.id == app + "|Second"; });
  EXPECT_EQ(second_entry->name, u"Second, " + crl::platform::WidenText(app));
  EXPECT_EQ(second_entry->width, 220);
  EXPECT_EQ(second_entry->height, 110);
}

TEST(WindowDiscoveryTest, FindsWindowsByIdFrontmostOrOnlyCandidate) {
  const std::vector<WindowInfo> windows = {
      {"player|Song", u"", u"Song", u"player", 0, 0, 100, 100, 11},
      {"player|Queue", u"", u"Queue", u"player", 0, 0, 100, 100, 12},
      {"notes|Draft", u"", u"Draft", u"notes", 0, 0, 100, 100, 13},
      {"player|*", u"", u"*", u"player", 0, 0, 100, 100, XCB_NONE},
      {"notes|*", u"", u"*", u"notes", 0, 0, 100, 100, XCB_NONE},
  };
  struct Case {
    std::string id;
    bool found;
    xcb_window_t handle;
  };
  const Case cases[] = {
      {"player|Queue", true, 12},  {"player|*", true, 11},     {"notes|*", true, 13},
      {"editor|*", false, 0},      {"player|Renamed", false, 0},  // the frontmost entry too
      {"notes|Renamed", false, 0}, {"", false, 0},             {"no bar", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    WindowInfo found;
    EXPECT_EQ(FindWindow(windows, c.id, &found), c.found);
    if (c.found) {
      EXPECT_EQ(found.handle, c.handle);
    }
  }
  EXPECT_TRUE(IsFrontmostWindowId("x|*"));
  EXPECT_FALSE(IsFrontmostWindowId("x|**"));
  EXPECT_EQ(MakeWindowId(u"a", u"b|c"), "a|b|c");
}

TEST(WindowCaptureTest, RecordsAWindowFollowsItsSizeAndStopsWhenItCloses) {
  PrivateDesktop desktop;
  ASSERT_TRUE(desktop.Ready());
  ForeignWindow window("Canvas", 201, 121, 0x00C000);  // odd sizes are rounded down
  const std::string id = OwnExecutable() + "|Canvas";
  std::vector<WindowInfo> listed;
  ASSERT_TRUE(Eventually([&] {
    listed = ListWindows();
    return FindWindow(listed, id);
  })) << ::testing::PrintToString(Ids(listed));
  CaptureFrameRing ring(4);
  auto source = MakeWindowCaptureSource(id, {false});
  std::string error;
  ASSERT_TRUE(source->Start({201, 121, 100, 1}, &ring, SteadyNanos(), &error)) << error;
  const auto frameWhere = [&](auto condition) {
    return Eventually([&] {
      bool found = false;
      while (CaptureFrame* frame = ring.Peek()) {
        found = found || condition(*frame);
        ring.Pop(frame);
      }
      return found;
    });
  };
  EXPECT_TRUE(frameWhere([](const CaptureFrame& frame) {
    const std::uint8_t* middle = frame.bytes.data() + 60 * frame.stride + 100 * 4;
    return frame.width == 200 && frame.height == 120 && middle[1] == 0xC0 && middle[0] == 0 &&
           middle[2] == 0;
  }));

  window.Grow();
  ASSERT_TRUE(Eventually([&] { return source->PendingFormatChange().has_value(); }));
  const CaptureVideoFormat grown = *source->PendingFormatChange();
  EXPECT_EQ(grown.width, 240);
  EXPECT_EQ(grown.height, 140);
  EXPECT_EQ(grown.frameRateNumerator, 100);
  source->ApplyFormat(grown);
  EXPECT_TRUE(frameWhere([](const CaptureFrame& frame) { return frame.width == 240; }));

  window.Close();
  ASSERT_TRUE(Eventually([&] { return !source->IsRunning(); }));
  EXPECT_EQ(source->StopReason(), "That window was closed.");
  source->Stop();

  EXPECT_FALSE(MakeWindowCaptureSource(id, {})->Start({64, 64, 30, 1}, &ring, 0, &error));
  EXPECT_EQ(error, "That window is not open.");
}

}  // namespace
}  // namespace rhv::media::capture
