#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "platform/text/text_conversion.h"
#include "ui/core/ui_test_mode.h"
#include "ui/window/timing_report.h"
#include "ui/window/window.h"

namespace crl::ui {
namespace {

std::atomic<uint64_t> gRefusals{0};

// A point in the low (x) and high (y) 16-bit words, signed.
Point PointOf(int64_t lParam) {
  const auto x = static_cast<int16_t>(lParam & 0xFFFF);
  const auto y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
  return {static_cast<float>(x), static_cast<float>(y)};
}

int64_t PackPoint(Point p) {
  const auto x = static_cast<uint16_t>(static_cast<int16_t>(std::lround(p.x)));
  const auto y = static_cast<uint16_t>(static_cast<int16_t>(std::lround(p.y)));
  return static_cast<int64_t>(x) | (static_cast<int64_t>(y) << 16);
}

int64_t RefuseInjectedKeyboardInput() {
  if (gRefusals++ == 0) {
    std::fputs("CRLI: refused injected keyboard input from another process. Set the application's "
               "UI test mode environment variable to allow it.\n",
               stderr);
  }
  return -1;
}

}  // namespace

void Window::SetCounter(std::string_view name, double value) {
  if (!UiTestMode() || name.empty()) return;
  auto it = counterIndex_.find(std::string(name));
  if (it != counterIndex_.end()) {
    counters_[it->second].second = value;
    return;
  }
  counterIndex_.emplace(std::string(name), counters_.size());
  counters_.emplace_back(std::string(name), value);
}

void Window::RaiseCounter(std::string_view name, double value) {
  if (!UiTestMode() || name.empty()) return;
  auto it = counterIndex_.find(std::string(name));
  if (it != counterIndex_.end()) {
    counters_[it->second].second = std::max(counters_[it->second].second, value);
    return;
  }
  SetCounter(name, value);
}

std::optional<double> Window::Counter(std::string_view name) const {
  auto it = counterIndex_.find(std::string(name));
  if (it == counterIndex_.end()) return std::nullopt;
  return counters_[it->second].second;
}

void Window::ResetTimingCounters() {
  timings_ = TimingRings{};
  framesRendered_ = 0;
  counters_.clear();
  counterIndex_.clear();
  if (renderer_) renderer_->ResetTimingStats();
  layoutTotal_ = beginTotal_ = treeTotal_ = endTotal_ = 0;
  stageFrames_ = 0;
  repaintSources_.clear();
}

bool Window::WriteTimingReport(const std::filesystem::path& path) {
  if (path.empty()) return false;
  std::error_code ec;
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  TimingSummary rings[4];
  for (size_t i = 0; i < 4; ++i) rings[i] = TimingPercentiles(timings_.rings[i], timings_.count);
  const RendererStats r = renderer_ ? renderer_->Stats() : RendererStats{};
  const double F = framesRendered_ == 0 ? 1 : static_cast<double>(framesRendered_);
  const double S = stageFrames_ == 0 ? 1 : static_cast<double>(stageFrames_);
  auto rate = [](double hits, double total) { return total == 0 ? -1.0 : hits / total; };
  const double draws = r.rects + r.patterns + r.rounded + r.lines + r.dashedLines + r.circles +
                       r.polygons + r.texts + r.images + r.icons + r.clips + r.transforms;
  const std::pair<const char*, double> figures[] = {
      {"renderer_clip_imbalance", static_cast<double>(r.clipImbalance)},
      {"gpu_backend", r.gpuBackend ? 1.0 : 0.0},
      {"gpu_submit_p50_ms", r.gpuSubmitP50},
      {"gpu_submit_p99_ms", r.gpuSubmitP99},
      {"gpu_batch_p99_ms", r.gpuBatchP99},
      {"gpu_upload_p99_ms", r.gpuUploadP99},
      {"gpu_present_p99_ms", r.gpuPresentP99},
      {"gpu_atlas_uploads", static_cast<double>(r.gpuAtlasUploads)},
      {"gpu_frames_presented", static_cast<double>(r.gpuFramesPresented)},
      {"gpu_frames_dropped", static_cast<double>(r.gpuFramesDropped)},
      {"gpu_frames_paced_out", static_cast<double>(r.gpuFramesPacedOut)},
      {"gpu_frames_refused", static_cast<double>(r.gpuFramesRefused)},
      {"gpu_recoveries", static_cast<double>(r.gpuRecoveries)},
      {"gpu_commands_deferred", static_cast<double>(r.gpuCommandsDeferred)},
      {"gpu_commands_unsupported", static_cast<double>(r.gpuCommandsUnsupported)},
      {"frames_rendered", static_cast<double>(framesRendered_)},
      {"device_busy_frames", static_cast<double>(r.busyFrames)},
      {"submission_waits", static_cast<double>(r.lockWaits)},
      {"submission_wait_micros", static_cast<double>(r.lockWaitMicros)},
      {"stage_layout_ms", layoutTotal_ / S},
      {"stage_begin_ms", beginTotal_ / S},
      {"stage_paint_ms", treeTotal_ / S},
      {"stage_backdrop_ms", 0},
      {"stage_clear_ms", 0},
      {"stage_tree_ms", treeTotal_ / S},
      {"stage_end_ms", endTotal_ / S},
      {"stage_frames", static_cast<double>(stageFrames_)},
      {"text_draws_per_frame", r.textDraws / F},
      {"text_chars_per_frame", r.textChars / F},
      {"text_paragraphs_per_frame", r.paragraphs / F},
      {"text_measures_per_frame", r.measures / F},
      {"text_layout_hit_rate", rate(static_cast<double>(r.layoutHits),
                                    static_cast<double>(r.layoutHits + r.layoutMisses))},
      {"text_measure_hit_rate", rate(static_cast<double>(r.measureHits), static_cast<double>(r.measures))},
      {"text_trim_hit_rate", rate(static_cast<double>(r.trimHits), static_cast<double>(r.trims))},
      {"text_layout_entries", static_cast<double>(r.layoutEntries)},
      {"text_measure_entries", static_cast<double>(r.measureEntries)},
      {"text_draw_ms_per_frame", r.textDrawNanos / F / 1e6},
      {"text_draw_submit_ms_per_frame", r.textSubmitNanos / F / 1e6},
      {"text_paragraph_ms_per_frame", r.paragraphNanos / F / 1e6},
      {"draws_per_frame", draws / F},
      {"draws_rects_per_frame", r.rects / F},
      {"draws_rounded_per_frame", r.rounded / F},
      {"draws_lines_per_frame", r.lines / F},
      {"draws_images_per_frame", r.images / F},
      {"draws_icons_per_frame", r.icons / F},
      {"draws_text_per_frame", r.texts / F},
      {"draws_clips_per_frame", r.clips / F},
      {"draws_transforms_per_frame", r.transforms / F},
      {"draws_circles_per_frame", r.circles / F},
      {"draws_polygons_per_frame", r.polygons / F},
      {"draws_patterns_per_frame", r.patterns / F},
  };
  for (const auto& [name, value] : figures) SetCounter(name, value);

  const char* nl = "\r\n";
  auto line = [&](const char* key, const std::string& value, bool comma = true) {
    out << "  \"" << key << "\": " << value << (comma ? "," : "") << nl;
  };
  auto number = [](double v) { return FormatReportNumber(v); };
  auto object = [&](const auto& entries, auto valueText) {
    std::string text = "{";
    bool first = true;
    for (const auto& [name, value] : entries) {
      text += first ? "" : ",";
      text += std::string(nl) + "    " + QuoteReportName(name) + ": " + valueText(value);
      first = false;
    }
    if (!first) text += nl;
    text += "  }";
    return text;
  };
  out << "{" << nl;
  line("frame_samples", std::to_string(timings_.count));
  line("frame_p50_ms", number(rings[0].p50));
  line("frame_p95_ms", number(rings[0].p95));
  line("frame_p99_ms", number(rings[0].p99));
  line("frame_max_ms", number(rings[0].maximum));
  line("present_wait_p50_ms", number(rings[1].p50));
  line("present_wait_p95_ms", number(rings[1].p95));
  line("present_wait_p99_ms", number(rings[1].p99));
  line("present_wait_max_ms", number(rings[1].maximum));
  line("paint_p99_ms", number(rings[2].p99));
  line("paint_max_ms", number(rings[2].maximum));
  line("end_work_p99_ms", number(rings[3].p99));
  line("end_work_max_ms", number(rings[3].maximum));
  line("client_width_px", std::to_string(clientWidth_));
  line("client_height_px", std::to_string(clientHeight_));
  line("dpi_scale", number(dpiScale_));
  line("display_refresh_hz", number(0));
  line("tick_rate_hz", number(targetFrameRate_));
  line("app", object(counters_, [&](double v) { return number(v); }));
  line("redraw_requesters", object(repaintSources_, [](uint64_t v) { return std::to_string(v); }));
  const std::map<std::string, uint64_t> stale;
  line("playback_stale_requesters", object(stale, [](uint64_t v) { return std::to_string(v); }),
       false);
  out << "}" << nl;
  return static_cast<bool>(out.flush());
}

int64_t Window::HandleTestMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
  const bool testMode = UiTestMode();
  switch (message) {
    case 0x8001: {
      if (!testMode) return RefuseInjectedKeyboardInput();
      {
        NativeEvent key;
        key.message = (lParam & 8) ? kMsgKeyUp : kMsgKeyDown;
        key.key = static_cast<int32_t>(wParam);
        key.modifiers = static_cast<KeyMod>(lParam & 7);
        key.repeat = (lParam & 16) != 0;
        key.fromTest = true;
        if (OfferToEventFilter(*this, key)) return 0;
      }
      KeyEvent e{static_cast<int32_t>(wParam), 0, static_cast<KeyMod>(lParam & 7),
                 (lParam & 16) != 0};
      syntheticInput_ = true;
      syntheticModifiers_ = e.modifiers;
      const KeyMod saved = keyboardModifiers_;
      keyboardModifiers_ = e.modifiers;
      if (lParam & 8) HandleKeyUp(e);
      else HandleKeyDown(e, true);
      keyboardModifiers_ = saved;
      syntheticInput_ = false;
      return 0;
    }
    case 0x8002: {
      if (!testMode) return RefuseInjectedKeyboardInput();
      HandleChar(KeyEvent{0, static_cast<uint16_t>(wParam & 0xFFFF), 0, false});
      return 0;
    }
    case 0x8003: {
      if (!testMode) return 0;
      std::u16string folder = TestOutputFolder();
      if (folder.empty()) return 0;
      const std::filesystem::path path = std::filesystem::path(platform::NarrowText(folder)) /
                                         ("snap_" + std::to_string(static_cast<int64_t>(wParam)) + ".png");
      return SaveSnapshot(path) ? 1 : 0;
    }
    case 0x8004: {
      if (!testMode) return 0;
      FrameCapture capture;
      if (!CaptureFrame(capture)) return 0x80004005LL;  // E_FAIL
      const size_t written = std::fwrite(capture.pixels.data(), 1, capture.pixels.size(), stdout);
      std::fflush(stdout);
      return written == capture.pixels.size() ? 0 : 0x80004005LL;
    }
    default:
      break;
  }
  if (!testMode) return 0;
  switch (message) {
    case 0x8005: {
      if (wParam < 100 || wParam > 400 || clientWidth_ <= 0 || clientHeight_ <= 0) return 0;
      const float old = std::max(dpiScale_, 0.01f);
      forcedDpiScale_ = dpiScale_ = static_cast<float>(wParam) / 100.0f;
      if (renderer_) renderer_->SetDpi(dpiScale_ * 96.0f);
      const int32_t w = static_cast<int32_t>(std::lround(clientWidth_ / old * dpiScale_));
      const int32_t h = static_cast<int32_t>(std::lround(clientHeight_ / old * dpiScale_));
      if (native_) {
        NativePlacement p = native_->GetPlacement();
        p.width = w;
        p.height = h;
        native_->SetPlacement(p);
      }
      OnResize(w, h);
      if (root_) root_->Invalidate(kDirtyAll);
      Relayout();
      RequestRepaint(nullptr);
      return 1;
    }
    case 0x8006: {
      if (wParam == 0) {
        ResetTimingCounters();
        return 1;
      }
      const std::u16string folder = TestOutputFolder();
      if (folder.empty()) return 0;
      return WriteTimingReport(std::filesystem::path(platform::NarrowText(folder)) /
                               ("metrics_" + std::to_string(wParam) + ".json"))
                 ? 1
                 : 0;
    }
    case 0x8007:
      if (!onTestCommand) return 0;
      onTestCommand(wParam, lParam);
      return 1;
    case 0x8008: {
      const Point p = PointOf(lParam);
      SetCounter("test_pointer_x_px", p.x);
      SetCounter("test_pointer_y_px", p.y);
      SetCounter("test_pointer_kind", static_cast<double>(wParam));
      static const uint32_t kinds[] = {kMsgMouseMove,   kMsgLButtonDown, kMsgLButtonUp,
                                       kMsgLButtonDblClk, kMsgRButtonDown, kMsgRButtonUp,
                                       kMsgMButtonDown, kMsgMButtonUp,   kMsgMButtonDblClk};
      if (wParam > 8) return 0;
      syntheticInput_ = true;
      RoutePointer(kinds[wParam], p, 0, false, 0);
      syntheticInput_ = false;
      return 1;
    }
    case 0x8009: {
      int64_t result = 0;
      SimulatedFileDrag(wParam, PointOf(lParam), &result);
      return result;
    }
    case 0x800A:
      if (renderer_ && renderer_->SimulateGpuDeviceLoss()) {
        RequestRepaint(nullptr);
        return 1;
      }
      return 0;
    case 0x800B: {
      syntheticModifiers_ = static_cast<KeyMod>((wParam >> 16) & 7);
      syntheticInput_ = true;
      const auto delta = static_cast<int16_t>(wParam & 0xFFFF);
      RoutePointer(kMsgMouseWheel, PointOf(lParam), static_cast<float>(delta) / 120.0f, false, 0);
      syntheticModifiers_ = 0;
      syntheticInput_ = false;
      return 1;
    }
    default:
      return 0;
  }
}

void Window::SimulatedFileDrag(uint64_t phase, Point pixels, int64_t* result) {
  const Point point = PixelsToDips(pixels);
  switch (phase) {
    case 0: {
      if (!drag_.IsActive()) {
        testDropPaths_.clear();
        const std::u16string folder = TestOutputFolder();
        std::ifstream in(std::filesystem::path(platform::NarrowText(folder)) / "drag_paths.txt");
        std::string lineText;
        while (!folder.empty() && std::getline(in, lineText)) {
          if (!lineText.empty() && lineText.back() == '\r') lineText.pop_back();
          if (!lineText.empty()) testDropPaths_.emplace_back(lineText);
        }
        drag_.Begin(DragPayload{"files", nullptr, testDropPaths_, false}, {}, point);
      }
      DropEffect effect = drag_.Update(root_.get(), point, 0);
      if (effect == 0) effect = FileDragEffect(testDropPaths_, point);
      SetCounter("test_file_drop_effect", effect);
      RequestRepaint(nullptr);
      *result = 1;
      return;
    }
    case 1: {
      const bool internal = drag_.Payload().internal;
      bool elsewhere = false;
      bool handled = drag_.Drop(root_.get(), point, 0, &elsewhere);
      if (elsewhere) {
        *result = handled ? 1 : 0;
        return;
      }
      if (!internal && !handled && FileDragEffect(testDropPaths_, point) != 0 && onFileDrop &&
          !testDropPaths_.empty()) {
        onFileDrop(testDropPaths_, point);
        handled = true;
      }
      if (onFileDragFeedback) onFileDragFeedback({}, {0, 0});
      testDropPaths_.clear();
      SetCounter("test_file_drop_handled", handled ? 1 : 0);
      RequestRepaint(nullptr);
      *result = handled ? 1 : 0;
      return;
    }
    case 2:
      drag_.Cancel(root_.get());
      if (onFileDragFeedback) onFileDragFeedback({}, {0, 0});
      testDropPaths_.clear();
      SetCounter("test_file_drop_effect", 0);
      RequestRepaint(nullptr);
      *result = 1;
      return;
    default:
      *result = 0;
  }
}

bool Window::SendTestKey(int32_t key, KeyMod modifiers, bool keyDown, bool repeat) {
  if (!UiTestMode() || !native_) return false;
  const int64_t l = (modifiers & 7) | (keyDown ? 0 : 8) | (repeat ? 16 : 0);
  return HandleTestMessage(0x8001, static_cast<uint64_t>(key), l) != -1;
}

bool Window::SendTestChar(uint16_t character, KeyMod modifiers) {
  if (!UiTestMode() || !native_) return false;
  return HandleTestMessage(0x8002, character, modifiers & 7) != -1;
}

bool Window::SendTestPointer(int32_t kind, Point dips) {
  if (!UiTestMode() || !native_) return false;
  const int32_t k = (kind >= 1 && kind <= 7) ? kind : 0;
  const Point px{dips.x * dpiScale_, dips.y * dpiScale_};
  return HandleTestMessage(0x8008, static_cast<uint64_t>(k), PackPoint(px)) == 1;
}

bool Window::SendTestWheel(Point dips, float notches, KeyMod modifiers) {
  if (!UiTestMode() || !native_) return false;
  const uint64_t w = ((static_cast<uint64_t>(modifiers) << 16) & 0x7FFFF) |
                     (static_cast<uint64_t>(std::lround(notches * 120)) & 0xFFFF);
  const Point px{dips.x * dpiScale_, dips.y * dpiScale_};
  return HandleTestMessage(0x800B, w, PackPoint(px)) != 0;
}

}  // namespace crl::ui
