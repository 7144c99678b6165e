// A take of a real desktop: a private Xvfb with openbox, a screen and a window of another
// program recorded through the built-in X11 sources, the window resized twice and closed while
// the screen goes on, the pointer moved; the files read back show what was drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "app/capture/capture_service.h"
#include "app/capture/tests/take_importer.h"
#include "app/context/editor_context.h"
#include "media/capture/testing/video_probe.h"
#include "media/capture/testing/x_desktop.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"
#include "platform/text/text_conversion.h"
#include "project/sequences/sequence.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

using crl::platform::NarrowText;
using crl::platform::WidenText;
namespace fs = std::filesystem;
namespace desktop_testing = media::capture::testing;

constexpr int kDesktopWidth = 320;
constexpr int kDesktopHeight = 240;
constexpr std::uint32_t kRootBlue = 0x0000FF;
constexpr std::uint32_t kCanvasGreen = 0x00C000;

// A pixel of a decoded BGRA picture, near the colour given as 0xRRGGBB (the H.264 round trip
// moves a flat colour by a few steps).
bool DesktopPixelNear(const std::vector<std::uint8_t>& picture, int width, int x, int y,
                      std::uint32_t rgb) {
  const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
  if (at + 3 >= picture.size()) return false;
  const int want[3] = {static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                       static_cast<int>((rgb >> 16) & 0xFF)};
  for (int c = 0; c < 3; ++c) {
    if (std::abs(picture[at + c] - want[c]) > 24) return false;
  }
  return true;
}

// Whether the pointer is drawn near (x, y): some pixel of the square around it is far from the
// desktop's blue.
bool DesktopPointerNear(const std::vector<std::uint8_t>& picture, int x, int y) {
  for (int dy = -10; dy <= 10; ++dy) {
    for (int dx = -10; dx <= 10; ++dx) {
      if (!DesktopPixelNear(picture, kDesktopWidth, x + dx, y + dy, kRootBlue)) return true;
    }
  }
  return false;
}

std::string DesktopOwnExecutable() {
  return fs::read_symlink("/proc/self/exe").filename().string();
}

struct DesktopTake {
  desktop_testing::PrivateDesktop desktop{"320x240x24"};
  crl::platform::testing::TempFolder root{"rhv-capture-desktop"};
  EditorContext editor{nullptr};
  project::testing::SmallProject document;
  CaptureSettings settings;
  testing::TakeImporter importer{editor};

  DesktopTake() {
    editor.ReplaceProject(document.project);
    settings.recordingsFolder = WidenText((root.path() / "Recordings").string());
  }
  static bool TickUntil(CaptureService& service, const std::function<bool()>& condition) {
    return crl::platform::test_sync::Eventually([&] {
      service.Tick();
      return condition();
    });
  }
  static std::int64_t Frames(const CaptureService& service, std::size_t index) {
    const auto& status = service.GetState().sourceStatus;
    return index < status.size() ? status[index].framesWritten : 0;
  }
  fs::path File(const CaptureService& service, std::size_t index) const {
    return fs::path(NarrowText(service.GetState().takePaths.at(index)));
  }
};

TEST(CaptureDesktopTakeTest, AScreenAndAWindowOfAnotherProgramAreRecordedAsDrawn) {
  DesktopTake f;
  ASSERT_TRUE(f.desktop.Ready());
  f.desktop.PaintRoot(kRootBlue);
  const int pointerA[2] = {30, 228};
  const int pointerB[2] = {290, 228};
  f.desktop.MovePointer(pointerA[0], pointerA[1]);
  desktop_testing::ForeignWindow canvas("Canvas", 201, 121, kCanvasGreen);

  // The built-in listing, sources and writers throughout.
  auto service =
      std::make_unique<CaptureService>(f.editor, f.settings, CaptureService::Dependencies{});
  const std::string windowId = DesktopOwnExecutable() + "|Canvas";
  ASSERT_TRUE(crl::platform::test_sync::Eventually([&] {
    for (const CaptureSourceOption& option : service->ListSources(1)) {
      if (option.id == windowId) return true;
    }
    return false;
  }));
  const std::vector<CaptureSourceOption> screens = service->ListSources(0);
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_TRUE(screens[0].isDefault);
  const std::uint64_t screenId = service->AddSource(0, screens[0].id, u"");
  const std::uint64_t windowSourceId = service->AddSource(1, windowId, u"Canvas");
  ASSERT_NE(screenId, 0u);
  ASSERT_NE(windowSourceId, 0u);
  // Ten frames a second keeps the encoders light; the screen draws the pointer, the window not.
  for (const std::uint64_t id : {screenId, windowSourceId}) {
    CaptureSource source = *service->FindSource(id);
    source.frameRate = {10, 1};
    ASSERT_TRUE(service->UpdateSource(source));
  }
  EXPECT_TRUE(service->FindSource(screenId)->captureCursor);
  EXPECT_FALSE(service->FindSource(windowSourceId)->captureCursor);

  const CaptureService::State& state = service->GetState();
  ASSERT_TRUE(service->Start()) << NarrowText(state.detail);
  ASSERT_EQ(state.takePaths.size(), 2u);
  EXPECT_EQ(f.File(*service, 0).filename(), "1 Screen.mp4");
  EXPECT_EQ(f.File(*service, 1).filename(), "2 Canvas.mp4");
  ASSERT_TRUE(DesktopTake::TickUntil(*service, [&] {
    return DesktopTake::Frames(*service, 0) >= 5 && DesktopTake::Frames(*service, 1) >= 5;
  })) << NarrowText(state.detail);

  // The window grows twice; each time the window goes on in a file of its own, once the earlier
  // switch was carried out (the frame count starts again with the new file).
  for (const char* part : {"2 Canvas part 2.mp4", "2 Canvas part 3.mp4"}) {
    SCOPED_TRACE(part);
    ASSERT_TRUE(
        DesktopTake::TickUntil(*service, [&] { return DesktopTake::Frames(*service, 1) >= 6; }));
    const std::size_t files = state.takePaths.size();
    const std::int64_t before = DesktopTake::Frames(*service, 1);
    canvas.Grow();
    ASSERT_TRUE(
        DesktopTake::TickUntil(*service, [&] { return state.takePaths.size() == files + 1; }));
    EXPECT_EQ(f.File(*service, files).filename(), part);
    bool restarted = false;
    ASSERT_TRUE(DesktopTake::TickUntil(*service, [&] {
      const std::int64_t frames = DesktopTake::Frames(*service, 1);
      restarted = restarted || frames < before;
      return restarted && frames >= 3;
    }));
  }
  // The last part, like the others, holds a few pictures before the window closes; a slow build
  // would otherwise close it after three.
  ASSERT_TRUE(
      DesktopTake::TickUntil(*service, [&] { return DesktopTake::Frames(*service, 1) >= 6; }));

  // The pointer moves; the screen records it where it went.
  const std::int64_t screenFrames = DesktopTake::Frames(*service, 0);
  f.desktop.MovePointer(static_cast<std::int16_t>(pointerB[0]),
                        static_cast<std::int16_t>(pointerB[1]));
  ASSERT_TRUE(DesktopTake::TickUntil(
      *service, [&] { return DesktopTake::Frames(*service, 0) >= screenFrames + 3; }));

  // The window closes: its source stops, the screen records on.
  canvas.Close();
  ASSERT_TRUE(DesktopTake::TickUntil(*service, [&] { return state.sourceStatus[1].failed; }));
  EXPECT_EQ(state.phase, CapturePhase::Recording);
  EXPECT_TRUE(state.detail.ends_with(u" Recording continues.")) << NarrowText(state.detail);
  const std::int64_t lastScreenFrames = DesktopTake::Frames(*service, 0);
  ASSERT_TRUE(DesktopTake::TickUntil(
      *service, [&] { return DesktopTake::Frames(*service, 0) >= lastScreenFrames + 3; }));
  const double elapsed = state.elapsedSeconds;
  ASSERT_TRUE(service->Stop());
  ASSERT_TRUE(DesktopTake::TickUntil(*service, [&] { return f.importer.Waiting(); }));
  f.importer.Run();
  ASSERT_EQ(state.phase, CapturePhase::Review) << NarrowText(f.importer.error);
  ASSERT_TRUE(state.placed) << NarrowText(f.importer.error);
  ASSERT_EQ(state.takeFailure.stoppedSources.size(), 1u);
  EXPECT_EQ(state.takeFailure.stoppedSources[0], u"Canvas stopped: That window was closed.");

  // The screen, first in the rack, on the higher new track; the window's three files after each
  // other on the one below.
  const project::Project& project = f.editor.Project();
  const project::Sequence& sequence = *project.FindSequence(project->activeSequenceId);
  ASSERT_EQ(sequence->videoTracks.size(), 3u);
  EXPECT_EQ(sequence->videoTracks[2]->clips->size(), 1u);
  const auto& windowClips = *sequence->videoTracks[1]->clips;
  ASSERT_EQ(windowClips.size(), 3u);
  EXPECT_LT(windowClips[0]->timelineStart, windowClips[1]->timelineStart);
  EXPECT_LT(windowClips[1]->timelineStart, windowClips[2]->timelineStart);

  // Every file read back: H.264 tagged BT.709 limited range, a key frame first, the sizes the
  // window had, and the screen's frames at its pace.
  struct Expected {
    std::size_t index;
    int width;
    int height;
  };
  const Expected files[] = {
      {0, kDesktopWidth, kDesktopHeight}, {1, 200, 120}, {2, 240, 140}, {3, 280, 160}};
  ASSERT_EQ(state.takePaths.size(), 4u);
  // Each reading back runs ffprobe or ffmpeg, whose start-up outweighs the little it reads:
  // they all run side by side.
  std::vector<std::future<desktop_testing::ProbedVideo>> probes;
  std::vector<std::future<std::vector<std::uint8_t>>> firstPictures;
  for (const Expected& e : files) {
    const fs::path path = f.File(*service, e.index);
    probes.push_back(std::async(std::launch::async, desktop_testing::ProbeVideo, path));
    firstPictures.push_back(std::async(std::launch::async, desktop_testing::PictureBgra, path,
                                       false));
  }
  auto lastPicture =
      std::async(std::launch::async, desktop_testing::PictureBgra, f.File(*service, 0), true);
  desktop_testing::ProbedVideo screen;  // the first file's, read once
  for (const Expected& e : files) {
    const fs::path path = f.File(*service, e.index);
    SCOPED_TRACE(path.filename().string());
    const desktop_testing::ProbedVideo video = probes[e.index].get();
    if (e.index == 0) screen = video;
    ASSERT_TRUE(video.ok);
    EXPECT_EQ(video.codec, "h264");
    EXPECT_EQ(video.width, e.width);
    EXPECT_EQ(video.height, e.height);
    EXPECT_GE(video.frames, 5);
    ASSERT_FALSE(video.keyFrames.empty());
    EXPECT_EQ(video.keyFrames[0], 0);
    EXPECT_EQ(video.colorRange, "tv");
    EXPECT_EQ(video.colorSpace, "bt709");
    EXPECT_EQ(project.FindMediaByPath(state.takePaths[e.index])->width, e.width);
    if (e.index > 0) {
      const std::vector<std::uint8_t> picture = firstPictures[e.index].get();
      EXPECT_TRUE(DesktopPixelNear(picture, e.width, e.width / 2, e.height / 2, kCanvasGreen));
      EXPECT_TRUE(DesktopPixelNear(picture, e.width, 2, 2, kCanvasGreen));
    }
  }
  EXPECT_LE(screen.frames, static_cast<int>(elapsed * 10 * 1.1) + 3) << elapsed << " s";
#if !defined(__SANITIZE_THREAD__)
  // ThreadSanitizer slows the copying of every picture below the pace.
  EXPECT_GE(screen.frames, static_cast<int>(elapsed * 10 * 0.7)) << elapsed << " s";
#endif

  // The screen's first picture has the window (placed in the middle by the window manager) on
  // the blue desktop and the pointer where it began; its last has no window and the pointer
  // where it went.
  const std::vector<std::uint8_t> first = firstPictures[0].get();
  const std::vector<std::uint8_t> last = lastPicture.get();
  ASSERT_EQ(first.size(), std::size_t{kDesktopWidth} * kDesktopHeight * 4);
  ASSERT_EQ(last.size(), first.size());
  EXPECT_TRUE(DesktopPixelNear(first, kDesktopWidth, 20, 20, kRootBlue));
  EXPECT_TRUE(
      DesktopPixelNear(first, kDesktopWidth, kDesktopWidth / 2, kDesktopHeight / 2, kCanvasGreen));
  EXPECT_TRUE(
      DesktopPixelNear(last, kDesktopWidth, kDesktopWidth / 2, kDesktopHeight / 2, kRootBlue));
  EXPECT_TRUE(DesktopPointerNear(first, pointerA[0], pointerA[1]));
  EXPECT_FALSE(DesktopPointerNear(first, pointerB[0], pointerB[1]));
  EXPECT_TRUE(DesktopPointerNear(last, pointerB[0], pointerB[1]));
  EXPECT_FALSE(DesktopPointerNear(last, pointerA[0], pointerA[1]));

  ASSERT_TRUE(service->ResolveTake(0));
  EXPECT_EQ(state.phase, CapturePhase::Idle);
}

}  // namespace
}  // namespace rhv::app
