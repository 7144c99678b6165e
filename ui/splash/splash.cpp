#include "ui/splash/splash.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/threads/thread_start.h"

namespace crl::ui {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<uint8_t> ResizeBox(const std::vector<uint8_t>& src, int32_t W, int32_t H, int32_t w,
                               int32_t h) {
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
  for (int32_t i = 0; i < h; ++i) {
    const int64_t y0 = static_cast<int64_t>(H) * i / h;
    const int64_t y1 = std::max<int64_t>(static_cast<int64_t>(H) * (i + 1) / h, y0 + 1);
    for (int32_t j = 0; j < w; ++j) {
      const int64_t x0 = static_cast<int64_t>(W) * j / w;
      const int64_t x1 = std::max<int64_t>(static_cast<int64_t>(W) * (j + 1) / w, x0 + 1);
      const uint64_t n = static_cast<uint64_t>((y1 - y0) * (x1 - x0));
      for (int c = 0; c < 4; ++c) {
        uint64_t sum = 0;
        for (int64_t y = y0; y < y1; ++y) {
          for (int64_t x = x0; x < x1; ++x) sum += src[static_cast<size_t>((y * W + x) * 4 + c)];
        }
        out[(static_cast<size_t>(i) * w + j) * 4 + c] = static_cast<uint8_t>((sum + n / 2) / n);
      }
    }
  }
  return out;
}

std::vector<uint8_t> ResizeBilinear(const std::vector<uint8_t>& src, int32_t W, int32_t H,
                                    int32_t w, int32_t h) {
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
  auto axis = [](int32_t from, int32_t to, int32_t i, int32_t& a, int32_t& b, float& f) {
    float s = (static_cast<float>(from) / static_cast<float>(to)) * (static_cast<float>(i) + 0.5f) - 0.5f;
    s = std::max(s, 0.0f);
    a = std::min(from - 1, static_cast<int32_t>(s));
    b = a + 1 < from ? a + 1 : a;
    f = s - static_cast<float>(a);
  };
  for (int32_t i = 0; i < h; ++i) {
    int32_t y0, y1;
    float fy;
    axis(H, h, i, y0, y1, fy);
    for (int32_t j = 0; j < w; ++j) {
      int32_t x0, x1;
      float fx;
      axis(W, w, j, x0, x1, fx);
      for (int c = 0; c < 4; ++c) {
        auto p = [&](int32_t x, int32_t y) {
          return static_cast<float>(src[(static_cast<size_t>(y) * W + x) * 4 + c]);
        };
        const float top = p(x0, y0) + (p(x1, y0) - p(x0, y0)) * fx;
        const float bottom = p(x0, y1) + (p(x1, y1) - p(x0, y1)) * fx;
        const float v = std::clamp(top + (bottom - top) * fy + 0.5f, 0.0f, 255.0f);
        out[(static_cast<size_t>(i) * w + j) * 4 + c] = static_cast<uint8_t>(v);
      }
    }
  }
  return out;
}

// The splash thread and what it shares with the UI thread. The thread waits on the display and
// on an eventfd that carries the quit request, so a quit sent before its loop starts is still
// seen; the thread is always joined, never detached.
struct SplashState {
  std::mutex mutex;
  std::condition_variable ready;
  bool readySignalled = false;
  std::thread thread;
  std::atomic<uint32_t> window{0};
  std::atomic<bool> quit{false};
  int quitFd = -1;
  bool disabled = false;
  bool showing = false;
  Clock::time_point shownAt;
};

SplashState& State() {
  static SplashState state;
  return state;
}

struct Screen {
  int32_t x = 0, y = 0, width = 0, height = 0;
  float scale = 1;
};

std::string Property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 1 << 16), nullptr);
  if (!r) return {};
  std::string out(static_cast<const char*>(xcb_get_property_value(r)),
                  static_cast<size_t>(xcb_get_property_value_length(r)));
  std::free(r);
  return out;
}

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : XCB_NONE;
  std::free(r);
  return a;
}

// The work area and DPI scale of the screen; false without a display.
bool SplashPlacement(Screen& out) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return false;
  }
  const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  out = {0, 0, s->width_in_pixels, s->height_in_pixels, 1};
  const std::string area = Property(c, s->root, InternAtom(c, "_NET_WORKAREA"), XCB_ATOM_CARDINAL);
  if (area.size() >= 16) {
    uint32_t v[4];
    std::memcpy(v, area.data(), sizeof v);
    out = {static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2]),
           static_cast<int32_t>(v[3]), 1};
  }
  const std::string resources = Property(c, s->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING);
  const size_t at = resources.find("Xft.dpi:");
  if (at != std::string::npos) {
    const float dpi = std::strtof(resources.c_str() + at + 8, nullptr);
    if (dpi > 0) out.scale = dpi / 96.0f;
  }
  xcb_disconnect(c);
  return out.width > 0 && out.height > 0;
}

void SignalReady() {
  SplashState& s = State();
  std::lock_guard lock(s.mutex);
  s.readySignalled = true;
  s.ready.notify_all();
}

void SplashThreadMain(std::vector<uint8_t> pixels, int32_t w, int32_t h, int32_t x, int32_t y) {
  SplashState& s = State();
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    SignalReady();
    return;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  const uint32_t values[] = {screen->black_pixel, 1u};  // back pixel, override-redirect
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<int16_t>(x),
                    static_cast<int16_t>(y), static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  static const char kClass[] = "crl-splash\0CRL.StartupSplash";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                      sizeof kClass, kClass);
  // An empty input shape lets clicks through to whatever lies below.
  xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window,
                       0, 0, 0, nullptr);
  xcb_map_window(c, window);
  // The picture goes up in bands that fit the connection's request size.
  const uint32_t rowBytes = static_cast<uint32_t>(w) * 4;
  const uint32_t maxBytes = xcb_get_maximum_request_length(c) * 4 - 64;
  const int32_t band = std::max<int32_t>(1, static_cast<int32_t>(maxBytes / rowBytes));
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, window, 0, nullptr);
  for (int32_t top = 0; top < h; top += band) {
    const int32_t rows = std::min(band, h - top);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, static_cast<uint16_t>(w),
                  static_cast<uint16_t>(rows), 0, static_cast<int16_t>(top), 0, screen->root_depth,
                  rowBytes * static_cast<uint32_t>(rows), pixels.data() + static_cast<size_t>(top) * rowBytes);
  }
  xcb_flush(c);
  s.window = window;
  SignalReady();
  // Repaints on exposure, until the quit flag is raised (also when it was raised before now).
  while (!s.quit.load()) {
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {s.quitFd, POLLIN, 0}};
    ::poll(fds, 2, -1);
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      if ((e->response_type & 0x7F) == XCB_EXPOSE) {
        for (int32_t top = 0; top < h; top += band) {
          const int32_t rows = std::min(band, h - top);
          xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, static_cast<uint16_t>(w),
                        static_cast<uint16_t>(rows), 0, static_cast<int16_t>(top), 0,
                        screen->root_depth, rowBytes * static_cast<uint32_t>(rows),
                        pixels.data() + static_cast<size_t>(top) * rowBytes);
        }
        xcb_flush(c);
      }
      std::free(e);
    }
    if (xcb_connection_has_error(c)) break;
  }
  s.window = 0;
  xcb_destroy_window(c, window);
  xcb_disconnect(c);
}

void StopSplashThread() {
  SplashState& s = State();
  if (s.thread.joinable()) {
    s.quit = true;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(s.quitFd, &one, sizeof one);
    s.thread.join();
  }
  if (s.quitFd >= 0) ::close(s.quitFd);
  s.quitFd = -1;
  s.window = 0;
}

bool StartSplashThread(std::vector<uint8_t> pixels, int32_t w, int32_t h, const Screen& area) {
  SplashState& s = State();
  if (s.thread.joinable() || area.width <= 0 || area.height <= 0) return false;
  const int32_t x = area.x + (area.width - w) / 2;
  const int32_t y = area.y + (area.height - h) / 2;
  s.quitFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (s.quitFd < 0) return false;
  s.quit = false;
  s.window = 0;
  {
    std::lock_guard lock(s.mutex);
    s.readySignalled = false;
  }
  s.thread =
      crl::platform::StartThread({"splash"}, [pixels = std::move(pixels), w, h, x, y]() mutable {
        SplashThreadMain(std::move(pixels), w, h, x, y);
      });
  {
    std::unique_lock lock(s.mutex);
    s.ready.wait_for(lock, std::chrono::milliseconds(1000), [&] { return s.readySignalled; });
  }
  if (s.window == 0) {
    StopSplashThread();
    return false;
  }
  return true;
}

}  // namespace

SplashSize SplashTargetSize(int32_t W, int32_t H, float S, int32_t A, int32_t B) {
  if (W <= 0 || H <= 0) return {};
  if (!(S > 0)) S = 1;
  const float E = static_cast<float>(W) * S;
  const float T = A > 0 ? static_cast<float>(A) * 0.5f : E;
  const float V = B > 0 ? static_cast<float>(B) * 0.5f : 0.0f;
  float w = std::min(T, E);
  if (V > 0 && V < static_cast<float>(H) * w / static_cast<float>(W)) {
    w = static_cast<float>(W) * V / static_cast<float>(H);
  }
  const int32_t newWidth = std::max(1, static_cast<int32_t>(w + 0.5f));
  const int32_t newHeight = std::max(
      1, static_cast<int32_t>(static_cast<float>(newWidth) * static_cast<float>(H) / static_cast<float>(W) + 0.5f));
  return {newWidth, newHeight};
}

std::vector<uint8_t> ResizeRgbaImage(const std::vector<uint8_t>& src, int32_t W, int32_t H,
                                     int32_t w, int32_t h) {
  if (W <= 0 || H <= 0 || w <= 0 || h <= 0) return {};
  if (src.size() != static_cast<size_t>(W) * static_cast<size_t>(H) * 4) return {};
  if (w == W && h == H) return src;
  if (w < W) return ResizeBox(src, W, H, w, h);
  return ResizeBilinear(src, W, H, w, h);
}

void DisableStartupSplash() { State().disabled = true; }

bool SplashDisabledByEnvironment() {
  const char* testMode = std::getenv("RHV_UI_TEST_MODE");
  return std::getenv("RHV_NO_SPLASH") != nullptr || (testMode && std::strcmp(testMode, "1") == 0);
}

void StartupSplash(const SplashImage& image) {
  SplashState& s = State();
  if (s.disabled || s.showing) return;
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
    return;
  }
  Screen area;
  if (!SplashPlacement(area)) {
    StopSplashThread();
    return;
  }
  const SplashSize size = SplashTargetSize(image.width, image.height, area.scale, area.width,
                                           area.height);
  std::vector<uint8_t> pixels =
      ResizeRgbaImage(image.pixels, image.width, image.height, size.width, size.height);
  if (pixels.size() != static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 4) {
    StopSplashThread();
    return;
  }
  s.showing = StartSplashThread(std::move(pixels), size.width, size.height, area);
  if (s.showing) s.shownAt = Clock::now();
  else StopSplashThread();
}

void CloseStartupSplashAfterMinimum() {
  SplashState& s = State();
  if (s.showing && Clock::now() - s.shownAt > std::chrono::nanoseconds(449'999'999)) {
    s.showing = false;
    StopSplashThread();
  }
}

void CloseStartupSplash() {
  SplashState& s = State();
  if (!s.showing) return;
  s.showing = false;
  StopSplashThread();
}

bool StartupSplashShowing() { return State().showing; }
uint32_t StartupSplashWindow() { return State().window; }

}  // namespace crl::ui
