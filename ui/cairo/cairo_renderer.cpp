#include "ui/cairo/cairo_renderer.h"

#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/colors/label_color.h"
#include "platform/language/translate.h"
#include "platform/text/text_conversion.h"
#include "ui/cairo/cairo_geometry.h"
#include "ui/cairo/x11_presenter.h"
#include "ui/decorations/decoration_painting.h"
#include "ui/icons/icon_cache.h"
#include "ui/images/image_codec.h"
#include "ui/theme/style.h"
#include "ui/theme/theme_presets.h"

namespace crl::ui {
namespace {

// How long a frame waits for the server to have read the previous one.
constexpr int64_t kPresentDeadlineMicros = 8000;

// Packs a colour as 0xAARRGGBB with each channel clamped, for cache keys.
uint32_t Pack(const Color& c) {
  return PackColor(c);
}

void SetMatrix(cairo_t* cr, float scale, const Matrix3x2& m) {
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, m.m11 * scale, m.m12 * scale, m.m21 * scale, m.m22 * scale,
                    m.dx * scale, m.dy * scale);
  cairo_set_matrix(cr, &matrix);
}

// Colour stops: (position, alpha factor, colour).
struct Stop {
  double position;
  double alpha;
  Color color;
};

cairo_pattern_t* BuildGradient(const std::vector<Stop>& stops) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 1, 0);
  for (const Stop& s : stops) {
    cairo_pattern_add_color_stop_rgba(p, s.position, s.color.r, s.color.g, s.color.b,
                                      s.color.a * s.alpha);
  }
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  return p;
}

}  // namespace

CairoRenderer::CairoRenderer()
    : icons_(std::make_unique<IconCache>()),
      suppress_(static_cast<uint8_t>(PaintSuppressionMask())),
      textCostTiming_(TextCostTimingEnabled()),
      lockTimeout_(SubmissionWaitMicros()) {}

CairoRenderer::~CairoRenderer() {
  ReleaseTarget();
}

void CairoRenderer::ReleaseTarget() {
  UnlockSharedDevice();
  presenter_.reset();
  DropCapturedBaseFrame();
  if (cr_) cairo_destroy(cr_);
  cr_ = nullptr;
  if (target_) cairo_surface_destroy(target_);
  target_ = nullptr;
  for (auto& [key, p] : patterns_)
    cairo_pattern_destroy(p);
  patterns_.clear();
  dashStyles_.clear();
  if (glow_) cairo_pattern_destroy(glow_);
  glow_ = nullptr;
  if (rainbow_) cairo_pattern_destroy(rainbow_);
  rainbow_ = nullptr;
  ReleasePictures();
  inFrame_ = false;
}

bool CairoRenderer::CreateTarget() {
  if (cr_) cairo_destroy(cr_);
  cr_ = nullptr;
  if (target_) cairo_surface_destroy(target_);
  target_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width_),
                                       static_cast<int>(height_));
  if (cairo_surface_status(target_) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(target_);
    target_ = nullptr;
    return false;
  }
  cr_ = cairo_create(target_);
  clips_.clear();
  return true;
}

bool CairoRenderer::Initialize(const NativeSurface& surface, bool allowGpu) {
  (void)allowGpu;  // the GPU display list is not available: Cairo draws every window
  ReleaseTarget();
  text_.ClearCaches();
  icons_->Clear();
  surface_ = surface;
  width_ = std::max<uint32_t>(surface.pixelWidth, 1);
  height_ = std::max<uint32_t>(surface.pixelHeight, 1);
  if (width_ < 2) width_ = 1;
  if (height_ < 2) height_ = 1;
  if (!CreateTarget()) return false;
  if (surface.kind == NativeSurface::Kind::kX11) {
    presenter_ = std::make_unique<X11Presenter>(surface.connection, surface.window);
  }
  initialized_ = true;
  return true;
}

bool CairoRenderer::Resize(uint32_t pixelWidth, uint32_t pixelHeight) {
  width_ = pixelWidth < 2 ? 1 : pixelWidth;
  height_ = pixelHeight < 2 ? 1 : pixelHeight;
  DropCapturedBaseFrame();
  if (!initialized_) return true;
  return CreateTarget();
}

void CairoRenderer::SetDpi(float dpi) {
  dpi_ = dpi >= 96.0f ? dpi : 96.0f;  // NaN too
  text_.ClearCaches();
  text_.SetDpiScale(Scale());
}

bool CairoRenderer::IsReady() const {
  if (!initialized_ || !target_ || !ContextHealthy()) return false;
  return surface_.kind != NativeSurface::Kind::kX11 || (presenter_ && presenter_->Usable());
}

bool CairoRenderer::ContextHealthy() const {
  return cr_ && cairo_status(cr_) == CAIRO_STATUS_SUCCESS &&
         cairo_surface_status(target_) == CAIRO_STATUS_SUCCESS;
}

bool CairoRenderer::RepairContext() {
  if (!target_) return false;
  if (ContextHealthy()) return true;
  // Cairo keeps a failed context failed: drawing goes on only on a new one, and on a new target
  // when the old one cannot take a context any more.
  if (cr_) cairo_destroy(cr_);
  cr_ = cairo_create(target_);
  clips_.clear();
  if (!ContextHealthy() && !CreateTarget()) return false;
  ApplyTransform();
  return ContextHealthy();
}

void CairoRenderer::PopAllClips() {
  if (clips_.empty()) return;
  ++stats_.clipImbalance;
  clips_.clear();
  if (cr_) cairo_reset_clip(cr_);
}

bool CairoRenderer::BeginFrame() {
  if (initialized_) RepairContext();
  if (!IsReady()) return false;
  // The server must have read the previous frame before it is drawn over.
  if (presenter_ && !presenter_->WaitForCompletion(kPresentDeadlineMicros)) {
    ++stats_.busyFrames;
    return false;
  }
  if (!LockSharedDevice()) return false;
  PopAllClips();
  transforms_.assign(1, Matrix3x2{});
  opacity_.assign(1, 1.0f);
  text_.SetDpiScale(Scale());
  ApplyTransform();
  inFrame_ = true;
  return true;
}

void CairoRenderer::Clear(const Color& color) {
  if (!cr_) return;
  cairo_save(cr_);
  cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr_, color.r, color.g, color.b, color.a);
  cairo_paint(cr_);
  cairo_restore(cr_);
}

bool CairoRenderer::CaptureBaseFrame() {
  if (!target_ || !ContextHealthy()) return false;
  cairo_surface_flush(target_);
  if (captured_) cairo_surface_destroy(captured_);
  captured_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width_),
                                         static_cast<int>(height_));
  cairo_t* copy = cairo_create(captured_);
  cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(copy, target_, 0, 0);
  cairo_paint(copy);
  cairo_destroy(copy);
  if (cairo_surface_status(captured_) != CAIRO_STATUS_SUCCESS) {
    DropCapturedBaseFrame();
    return false;
  }
  return true;
}

bool CairoRenderer::HasCapturedBaseFrame() const {
  return captured_ && static_cast<uint32_t>(cairo_image_surface_get_width(captured_)) == width_ &&
         static_cast<uint32_t>(cairo_image_surface_get_height(captured_)) == height_;
}

bool CairoRenderer::DrawCapturedBaseFrame() {
  if (!cr_ || !HasCapturedBaseFrame()) return false;
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  cairo_set_source_surface(cr_, captured_, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
  cairo_paint(cr_);
  cairo_restore(cr_);
  return true;
}

void CairoRenderer::DropCapturedBaseFrame() {
  if (captured_) cairo_surface_destroy(captured_);
  captured_ = nullptr;
}

bool CairoRenderer::ReadBackTarget(std::vector<uint8_t>& pixels, uint32_t& width,
                                   uint32_t& height) const {
  if (!target_ || width_ == 0 || height_ == 0) return false;
  cairo_surface_flush(target_);
  const uint8_t* data = cairo_image_surface_get_data(target_);
  const int stride = cairo_image_surface_get_stride(target_);
  if (!data) return false;
  const size_t rowBytes = size_t{width_} * 4;
  pixels.resize(rowBytes * height_);
  for (uint32_t y = 0; y < height_; ++y) {
    std::memcpy(&pixels[rowBytes * y], data + static_cast<size_t>(stride) * y, rowBytes);
  }
  width = width_;
  height = height_;
  return true;
}

int32_t CairoRenderer::SaveFramePng(const std::filesystem::path& path) const {
  if (path.empty()) return kFrameFailed;
  std::vector<uint8_t> pixels;
  uint32_t w = 0, h = 0;
  if (!ReadBackTarget(pixels, w, h)) return kFrameFailed;
  if (pixels.empty() || w == 0 || h == 0) return kFrameInvalidArgument;
  return SavePngFile(path, pixels.data(), static_cast<int32_t>(w), static_cast<int32_t>(h), true)
             ? kFrameOk
             : kFrameFailed;
}

int32_t CairoRenderer::WriteFramePixels(int fd) const {
  if (fd < 0 || !target_) return kFrameFailed;
  std::vector<uint8_t> pixels;
  uint32_t w = 0, h = 0;
  if (!ReadBackTarget(pixels, w, h)) return kFrameFailed;
  size_t done = 0;
  while (done < pixels.size()) {
    const ssize_t n = write(fd, pixels.data() + done, pixels.size() - done);
    if (n <= 0) {
      // The system's error in the Win32 facility form callers expect.
      const int error = n < 0 ? errno : EIO;
      return static_cast<int32_t>(0x80070000u | (static_cast<uint32_t>(error) & 0xFFFFu));
    }
    done += static_cast<size_t>(n);
  }
  return kFrameOk;
}

bool CairoRenderer::Present(const std::filesystem::path* pngPath, FrameCapture* capture) {
  if (!cr_ || !target_) {
    UnlockSharedDevice();
    return false;
  }
  PopAllClips();
  inFrame_ = false;
  if (!ContextHealthy()) {
    // The frame's drawing failed part way: it is lost, and the next frame starts on a sound
    // context rather than showing a blank picture for ever.
    UnlockSharedDevice();
    RepairContext();
    return false;
  }
  cairo_surface_flush(target_);
  const bool wantCapture = pngPath || capture;
  std::vector<uint8_t> pixels;
  uint32_t w = 0, h = 0;
  const bool readBack = wantCapture && ReadBackTarget(pixels, w, h);
  // Drawing is over: the media work may use the device while the frame goes to the screen.
  UnlockSharedDevice();
  bool ok = true;
  if (presenter_) {
    const auto start = std::chrono::steady_clock::now();
    ok = presenter_->Present(cairo_image_surface_get_data(target_), width_, height_,
                             static_cast<uint32_t>(cairo_image_surface_get_stride(target_)));
    stats_.lastPresentMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!ok) return false;
  }
  if (!wantCapture) return ok;
  if (!readBack) return false;
  if (pngPath) {
    ok = !pngPath->empty() && SavePngFile(*pngPath, pixels.data(), static_cast<int32_t>(w),
                                          static_cast<int32_t>(h), true);
  }
  if (capture) {
    capture->width = w;
    capture->height = h;
    capture->premultiplied = true;
    capture->complete = w > 0 && h > 0 && pixels.size() >= size_t{w} * h * 4;
    capture->pixels = std::move(pixels);
  }
  return ok;
}

void CairoRenderer::SetGraphicsDeviceProvider(GraphicsDeviceProvider* provider) {
  if (provider == provider_) return;
  UnlockSharedDevice();
  provider_ = provider;
  backOff_ = 0;
}

bool CairoRenderer::LockSharedDevice() {
  if (!provider_ || locked_) return true;
  if (backOff_ >= 2 || lockTimeout_ <= 0) {
    if (!provider_->Lock()) {
      ++stats_.busyFrames;
      return false;
    }
    if (backOff_ > 0) --backOff_;
  } else {
    const auto now = [this] {
      if (clock_) return clock_();
      return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                      std::chrono::steady_clock::now().time_since_epoch())
                                      .count());
    };
    const int64_t start = now();
    const bool taken = provider_->TryLock(lockTimeout_);
    const int64_t waited = std::max<int64_t>(now() - start, 0);
    ++stats_.lockWaits;
    stats_.lockWaitMicros += static_cast<uint64_t>(waited);
    if (taken && waited * 4 < lockTimeout_) {
      if (backOff_ > 0) --backOff_;
    } else {
      backOff_ = 8;
      if (!taken) {
        ++stats_.busyFrames;
        return false;
      }
    }
  }
  locked_ = true;
  return true;
}

void CairoRenderer::UnlockSharedDevice() {
  if (!locked_) return;
  locked_ = false;
  if (provider_) provider_->Unlock();
}

RendererStats CairoRenderer::Stats() const {
  RendererStats s = stats_;
  const TextCounters& t = text_.Counters();
  s.textDraws = t.draws;
  s.textChars = t.chars;
  s.paragraphs = t.paragraphs;
  s.measures = t.measures;
  s.measureHits = t.measureHits;
  s.layoutHits = t.layoutHits;
  s.layoutMisses = t.layoutMisses;
  s.layoutEntries = text_.LayoutEntryCount();
  s.measureEntries = text_.MeasureEntryCount();
  if (presenter_) s.gpuFramesDropped = presenter_->DroppedFrames();
  return s;
}

void CairoRenderer::ResetTimingStats() {
  text_.ResetCounters();
  stats_.rects = stats_.patterns = stats_.rounded = stats_.lines = stats_.dashedLines =
      stats_.circles = stats_.polygons = stats_.texts = stats_.images = stats_.icons =
          stats_.clips = stats_.transforms = 0;
}

void CairoRenderer::Count(uint32_t RendererStats::*counter) {
  if (counting_) ++(stats_.*counter);
}

bool CairoRenderer::SetColor(const Color& c) {
  if (!CanDraw()) return false;
  cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a * CurrentOpacity());
  return true;
}

void CairoRenderer::ApplyTransform() {
  // Under a matrix Cairo cannot invert nothing would show, and setting it would fail the
  // context: drawing is refused until the matrix is popped.
  transformDrawable_ = DrawableMatrix(transforms_.back(), Scale());
  if (cr_ && transformDrawable_) SetMatrix(cr_, Scale(), transforms_.back());
}

void CairoRenderer::ApplyClip() {
  if (!cr_) return;
  cairo_reset_clip(cr_);
  if (clips_.empty()) return;
  const DeviceClip& c = clips_.back();
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  cairo_rectangle(cr_, c.x0, c.y0, std::max(0, c.x1 - c.x0), std::max(0, c.y1 - c.y0));
  cairo_restore(cr_);
  cairo_clip(cr_);
}

// ---- Primitives ---------------------------------------------------------------------------

void CairoRenderer::FillRect(const Rect& r, const Color& color) {
  if (!Finite(r)) return;
  Count(&RendererStats::rects);
  if ((suppress_ & kSuppressShape) || !SetColor(color)) return;
  cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
  cairo_fill(cr_);
}

void CairoRenderer::DrawRect(const Rect& r, const Color& color, float strokeWidth) {
  if (!AllFinite(r, strokeWidth)) return;
  Count(&RendererStats::rects);
  if ((suppress_ & kSuppressShape) || !SetColor(color)) return;
  cairo_set_dash(cr_, nullptr, 0, 0);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_width(cr_, strokeWidth);
  cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
  cairo_stroke(cr_);
}

const CairoRenderer::Dash* CairoRenderer::DashStyle(float a, float w, float c, bool round) {
  if (!(w > 0)) w = 1;
  // A dash a million stroke widths long is a solid line on any screen; its key stays a number.
  const float e = std::clamp(a / w, 0.25f, 1e6f);
  const float period = 2 * e;
  float g = std::fmod(c / w, period);
  if (g < 0) g += period;
  if (!std::isfinite(g)) g = 0;
  const int32_t p = static_cast<int32_t>(std::trunc(g / period * 16)) % 16;
  const DashKey key{static_cast<int32_t>(std::trunc(e * 100 + 0.5f)), p, round ? 1 : 0};
  if (auto it = dashStyles_.find(key); it != dashStyles_.end()) return &it->second;
  if (dashStyles_.size() > 64) dashStyles_.clear();
  Dash d;
  const float on = round ? std::max(e - 1, 0.05f) : e;
  d.on = on;
  d.off = period - on;
  d.offset = p * 0.0625 * period;
  d.round = round;
  return &dashStyles_.emplace(key, d).first->second;
}

void CairoRenderer::DrawDashedRect(const Rect& r, const Color& color, float strokeWidth, float dash,
                                   float phase) {
  if (EmptyRect(r) || !AllFinite(r, strokeWidth, dash, phase)) return;
  Count(&RendererStats::rects);
  if (!SetColor(color)) return;
  const Dash* d = DashStyle(dash, strokeWidth, phase, false);
  const float w = strokeWidth > 0 ? strokeWidth : 1;
  const double lengths[2] = {d->on * w, d->off * w};
  cairo_set_dash(cr_, lengths, 2, d->offset * w);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_width(cr_, strokeWidth);
  cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
  cairo_stroke(cr_);
  cairo_set_dash(cr_, nullptr, 0, 0);
}

void CairoRenderer::RoundedPath(const Rect& r, float radius) {
  AddRoundedRectPath(cr_, r, radius);
}

void CairoRenderer::FillRoundedRect(const Rect& r, float radius, const Color& color) {
  if (!AllFinite(r, radius)) return;
  Count(&RendererStats::rounded);
  if ((suppress_ & kSuppressShape) || !SetColor(color)) return;
  RoundedPath(r, radius);
  cairo_fill(cr_);
}

void CairoRenderer::DrawRoundedRect(const Rect& r, float radius, const Color& color,
                                    float strokeWidth) {
  if (!AllFinite(r, radius, strokeWidth)) return;
  Count(&RendererStats::rounded);
  if ((suppress_ & kSuppressShape) || !SetColor(color)) return;
  cairo_set_dash(cr_, nullptr, 0, 0);
  cairo_set_line_width(cr_, strokeWidth);
  RoundedPath(r, radius);
  cairo_stroke(cr_);
}

void CairoRenderer::DrawLine(Point a, Point b, const Color& color, float strokeWidth) {
  if (!AllFinite(a, b, strokeWidth)) return;
  Count(&RendererStats::lines);
  if ((suppress_ & kSuppressLine) || !SetColor(color)) return;
  // A horizontal or vertical line with flat caps covers exactly a rectangle; filling it skips
  // the stroker, the most expensive part of a line.
  const float half = strokeWidth / 2;
  if (a.y == b.y && strokeWidth > 0) {
    cairo_rectangle(cr_, std::min(a.x, b.x), a.y - half, std::fabs(b.x - a.x), strokeWidth);
    cairo_fill(cr_);
    return;
  }
  if (a.x == b.x && strokeWidth > 0) {
    cairo_rectangle(cr_, a.x - half, std::min(a.y, b.y), strokeWidth, std::fabs(b.y - a.y));
    cairo_fill(cr_);
    return;
  }
  cairo_set_dash(cr_, nullptr, 0, 0);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_width(cr_, strokeWidth);
  cairo_move_to(cr_, a.x, a.y);
  cairo_line_to(cr_, b.x, b.y);
  cairo_stroke(cr_);
}

void CairoRenderer::DrawLineEx(Point a, Point b, const Color& color, float strokeWidth, float dash,
                               float phase, bool roundCaps) {
  if (!AllFinite(a, b, strokeWidth, dash, phase)) return;
  Count(&RendererStats::dashedLines);
  if (!SetColor(color)) return;
  const Dash* d = DashStyle(dash, strokeWidth, phase, roundCaps);
  const float w = strokeWidth > 0 ? strokeWidth : 1;
  const double lengths[2] = {d->on * w, d->off * w};
  cairo_set_dash(cr_, lengths, 2, d->offset * w);
  cairo_set_line_cap(cr_, roundCaps ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_width(cr_, strokeWidth);
  cairo_move_to(cr_, a.x, a.y);
  cairo_line_to(cr_, b.x, b.y);
  cairo_stroke(cr_);
  cairo_set_dash(cr_, nullptr, 0, 0);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
}

void CairoRenderer::FillCircle(Point c, float radius, const Color& color) {
  if (!AllFinite(c, radius)) return;
  Count(&RendererStats::circles);
  if (!SetColor(color)) return;
  cairo_new_sub_path(cr_);
  cairo_arc(cr_, c.x, c.y, std::min<double>(std::fabs(radius), LargestArcRadius(cr_)), 0, 2 * M_PI);
  cairo_fill(cr_);
}

void CairoRenderer::FillPolygon(const Point* points, size_t count, const Color& color) {
  if (!points || count < 3 || !FinitePoints(points, count)) return;
  Count(&RendererStats::polygons);
  if (!SetColor(color)) return;
  cairo_move_to(cr_, points[0].x, points[0].y);
  for (size_t i = 1; i < count; ++i)
    cairo_line_to(cr_, points[i].x, points[i].y);
  cairo_close_path(cr_);
  cairo_fill(cr_);
}

void CairoRenderer::FillRectExcludingPolygon(const Rect& r, const Point* points, size_t count,
                                             const Color& color) {
  if (EmptyRect(r) || !Finite(r) || !(color.a > 0)) return;
  if (points && !FinitePoints(points, count)) return;
  if (!points || count < 3) {
    FillRect(r, color);
    return;
  }
  Count(&RendererStats::rects);
  if ((suppress_ & kSuppressShape) || !SetColor(color)) return;
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
  cairo_move_to(cr_, points[0].x, points[0].y);
  for (size_t i = 1; i < count; ++i)
    cairo_line_to(cr_, points[i].x, points[i].y);
  cairo_close_path(cr_);
  cairo_fill(cr_);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
}

cairo_pattern_t* CairoRenderer::PatternBrush(uint32_t kind, const Color& fg, const Color& bg,
                                             float cell) {
  if (!CanDraw()) return nullptr;
  // Wider than any window at its largest, and its key stays a whole number.
  const float d = std::clamp(cell, 1.0f, 65536.0f);
  const PatternKey key{kind, Pack(fg), Pack(bg), static_cast<uint32_t>(std::trunc(d * 256 + 0.5f))};
  if (auto it = patterns_.find(key); it != patterns_.end()) return it->second;
  auto premultiplied = [](uint32_t argb) {
    const uint32_t a = argb >> 24;
    auto ch = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | ch((argb >> 16) & 0xFF) << 16 | ch((argb >> 8) & 0xFF) << 8 | ch(argb & 0xFF);
  };
  const uint32_t f = premultiplied(key.foreground), b = premultiplied(key.background);
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  cairo_surface_flush(tile);
  uint8_t* data = cairo_image_surface_get_data(tile);
  const int stride = cairo_image_surface_get_stride(tile);
  for (int i = 0; i < 8; ++i) {
    auto* row = reinterpret_cast<uint32_t*>(data + stride * i);
    for (int j = 0; j < 8; ++j) {
      row[j] = PatternCellOn(kind, i, j) ? f : b;
    }
  }
  cairo_surface_mark_dirty(tile);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
  cairo_surface_destroy(tile);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, 1.0 / d, 1.0 / d);  // each pattern pixel is d units wide
  cairo_pattern_set_matrix(pattern, &m);
  patterns_.emplace(key, pattern);
  return pattern;
}

void CairoRenderer::FillPattern(const Rect& r, uint32_t kind, const Color& foreground,
                                const Color& background, float cell) {
  if (EmptyRect(r) || !AllFinite(r, cell)) return;
  Count(&RendererStats::patterns);
  cairo_pattern_t* pattern = PatternBrush(kind, foreground, background, cell);
  if (!pattern) return;
  cairo_set_source(cr_, pattern);
  cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
  cairo_save(cr_);
  cairo_clip(cr_);
  cairo_paint_with_alpha(cr_, CurrentOpacity());
  cairo_restore(cr_);
}

void CairoRenderer::FillWithGradient(cairo_pattern_t* gradient, const Rect& r, Point start,
                                     Point end, float opacity) {
  // The unit gradient runs from (0, 0) to (1, 0); map it onto start .. end.
  const double dx = end.x - start.x, dy = end.y - start.y;
  const double length2 = dx * dx + dy * dy;
  cairo_matrix_t m;
  if (length2 > 0) {
    // Pattern space is the inverse of: unit -> user = rotate and scale by d, then move to start.
    cairo_matrix_init(&m, dx, dy, -dy, dx, start.x, start.y);
    // A line too long for its inverse would fail the pattern and, through it, the context.
    if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return;
    cairo_pattern_set_matrix(gradient, &m);
  }
  cairo_set_source(cr_, gradient);
  cairo_save(cr_);
  cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
  cairo_clip(cr_);
  cairo_paint_with_alpha(cr_, CurrentOpacity() * opacity);
  cairo_restore(cr_);
}

void CairoRenderer::FillGlow(const Rect& r, Point start, Point end, const Color& color,
                             float opacity) {
  if (EmptyRect(r) || !AllFinite(r, start, end) || !(color.a > 0) || !(opacity > 0)) return;
  opacity = std::min(opacity, 1.0f);
  if (HighContrastActive()) {
    FillRect(r, {color.r, color.g, color.b, color.a * opacity});
    return;
  }
  Count(&RendererStats::rects);
  if ((suppress_ & kSuppressShape) || !CanDraw()) return;
  if (!glow_ || !(glowColor_ == color)) {
    if (glow_) cairo_pattern_destroy(glow_);
    glow_ = BuildGradient({{0, 0, color},
                           {0.3, 0.1, color},
                           {0.56, 0.38, color},
                           {0.74, 0.88, color},
                           {0.8, 1.0, color},
                           {1.0, 0, color}});
    glowColor_ = color;
    ++glowBuilds_;
  }
  FillWithGradient(glow_, r, start, end, opacity);
}

void CairoRenderer::FillRainbowGlow(const Rect& r, Point start, Point end, float opacity) {
  if (EmptyRect(r) || !AllFinite(r, start, end) || !(opacity > 0)) return;
  opacity = std::min(opacity, 1.0f);
  if (HighContrastActive()) {
    const Color a = CurrentStyle().accent;
    FillRect(r, {a.r, a.g, a.b, a.a * opacity});
    return;
  }
  Count(&RendererStats::rects);
  if ((suppress_ & kSuppressShape) || !CanDraw()) return;
  if (!rainbow_) {
    auto label = [](int i) { return LabelColorValue(i); };
    rainbow_ = BuildGradient({{0, 0, label(8)},
                              {0.14, 0.18, label(8)},
                              {0.32, 0.42, label(7)},
                              {0.5, 0.66, label(6)},
                              {0.68, 0.92, label(5)},
                              {0.8, 1.0, label(4)},
                              {0.9, 0.62, label(3)},
                              {1.0, 0, label(2)}});
  }
  FillWithGradient(rainbow_, r, start, end, opacity);
}

// ---- State stacks -------------------------------------------------------------------------

void CairoRenderer::PushClip(const Rect& r) {
  Count(&RendererStats::clips);
  // The rectangle's bounds in device pixels, aligned outwards to whole pixels (aliased clips),
  // intersected with the clip in force.
  const Matrix3x2& m = transforms_.back();
  const float s = Scale();
  const Point corners[4] = {
      {r.x, r.y}, {r.x + r.width, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}};
  double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
  for (const Point& p : corners) {
    const double x = (p.x * m.m11 + p.y * m.m21 + m.dx) * s;
    const double y = (p.x * m.m12 + p.y * m.m22 + m.dy) * s;
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  auto clampInt = [](double v) {
    if (!(v > -1e9)) return -1000000000;
    if (!(v < 1e9)) return 1000000000;
    return static_cast<int>(std::lround(v));
  };
  DeviceClip c{clampInt(x0), clampInt(y0), clampInt(x1), clampInt(y1)};
  if (!clips_.empty()) {
    const DeviceClip& p = clips_.back();
    c = {std::max(c.x0, p.x0), std::max(c.y0, p.y0), std::min(c.x1, p.x1), std::min(c.y1, p.y1)};
  }
  clips_.push_back(c);
  ApplyClip();
}

void CairoRenderer::PopClip() {
  if (clips_.empty()) {
    ++stats_.clipImbalance;
    return;
  }
  clips_.pop_back();
  ApplyClip();
}

void CairoRenderer::PushOpacity(float opacity) {
  opacity_.push_back(CurrentOpacity() * opacity);
}

void CairoRenderer::PopOpacity() {
  if (opacity_.size() >= 2) opacity_.pop_back();
}

void CairoRenderer::PushTransform(const Matrix3x2& m) {
  Count(&RendererStats::transforms);
  // The new matrix applies first, then the one in force.
  transforms_.push_back(Multiply(m, transforms_.back()));
  ApplyTransform();
}

void CairoRenderer::PopTransform() {
  if (transforms_.size() > 1) transforms_.pop_back();
  ApplyTransform();
}

// ---- Text ---------------------------------------------------------------------------------

void CairoRenderer::DrawText(std::u16string_view text, const Rect& rect, const Color& color,
                             float size, bool bold, int32_t horizontal, int32_t vertical,
                             bool ellipsis, TextKind kind, bool italic, bool literal) {
  if (text.empty() || EmptyRect(rect) || !Finite(rect)) return;
  const auto start = std::chrono::steady_clock::now();
  Count(&RendererStats::texts);
  CheckTextFit(text, rect, size, bold, kind, italic, literal);
  const Color c{color.r, color.g, color.b, color.a * CurrentOpacity()};
  text_.DrawText((suppress_ & kSuppressText) || !CanDraw() ? nullptr : cr_, text, rect, c, size,
                 bold, horizontal, vertical, ellipsis, kind, italic, literal);
  if (textCostTiming_) {
    stats_.textDrawNanos +=
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count());
  }
}

void CairoRenderer::CheckTextFit(std::u16string_view text, const Rect& rect, float size, bool bold,
                                 TextKind kind, bool italic, bool literal) {
  if (!textFitCheck_ || text.empty() || !(rect.width > 0)) return;
  if (textFitProbe_.width > 0) {
    const float cx = rect.x + rect.width / 2, cy = rect.y + rect.height / 2;
    if (!(textFitProbe_.x <= cx && cx < textFitProbe_.x + textFitProbe_.width &&
          textFitProbe_.y <= cy && cy < textFitProbe_.y + textFitProbe_.height)) {
      return;
    }
  }
  const float measured = MeasureText(text, size, bold, 1e6f, kind, italic, literal).width;
  if (!(measured > rect.width + 0.5f)) return;
  auto rounded = [](float v) {
    const long long n = static_cast<long long>(std::fabs(v) + 0.5f);
    return (v < 0 ? "-" : "") + std::to_string(n);
  };
  const std::u16string shown =
      literal || !text_.TranslateTexts() ? std::u16string(text) : platform::Translate(text);
  textFitReports_.push_back(platform::NarrowText(shown) + " needs " + rounded(measured) +
                            " dip in " + rounded(rect.width));
}

void CairoRenderer::DrawMarquee(const Rect& rect) {
  if (EmptyRect(rect)) return;
  const Style& style = CurrentStyle();
  FillRect(rect, {style.accent.r, style.accent.g, style.accent.b, 0.12f});
  DrawRect(rect, style.textOverMediaShadow, 1);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  DrawDashedRect(rect, style.textOverMedia, 1, 4, static_cast<float>(ms % 16));
}

void CairoRenderer::DrawParagraph(std::u16string_view text, const Rect& rect, const Color& color,
                                  float size, bool bold, int32_t horizontal, TextKind kind,
                                  bool literal) {
  if (!Finite(rect)) return;
  const Color c{color.r, color.g, color.b, color.a * CurrentOpacity()};
  text_.DrawParagraph((suppress_ & kSuppressParagraph) || !CanDraw() ? nullptr : cr_, text, rect, c,
                      size, bold, horizontal, kind, literal);
}

Size CairoRenderer::MeasureText(std::u16string_view text, float size, bool bold, float maxWidth,
                                TextKind kind, bool italic, bool literal) {
  return text_.MeasureText(text, size, bold, maxWidth, kind, italic, literal);
}

bool CairoRenderer::MeasureClusters(std::u16string_view text, float size, bool bold, TextKind kind,
                                    bool italic, ClusterAdvances& out) {
  return text_.MeasureClusters(text, size, bold, kind, italic, out);
}

// ---- Pictures -----------------------------------------------------------------------------

void CairoRenderer::DrawIcon(std::string_view svgTemplate, const Rect& rect, const Color& color) {
  Count(&RendererStats::icons);
  if (!CanDraw() || svgTemplate.empty() || EmptyRect(rect) || !Finite(rect) ||
      (suppress_ & kSuppressIcon)) {
    return;
  }
  icons_->Draw(cr_, svgTemplate, rect, color, CurrentOpacity());
}

void CairoRenderer::DrawCursor(int32_t cursorKind, Point position, float size) {
  if (!AllFinite(position, size)) return;
  DrawCursorShape(cursorKind, position, size);
}

void CairoRenderer::DrawDecoration(const Rect& rect, std::string_view decorationId, float blur) {
  if (!AllFinite(rect, blur)) return;
  PaintDecoration(*this, rect, decorationId, blur);
}

void CairoRenderer::DrawElevationShadow(const Rect& rect, float radius, int32_t level,
                                        const Color& shadow) {
  if (EmptyRect(rect) || !AllFinite(rect, radius) || level <= 0 || !(shadow.a > 0)) return;
  // Soft edges from a few widening translucent rings under the rectangle.
  const int steps = std::min(level, 4) * 2;
  for (int i = steps; i >= 1; --i) {
    const float grow = static_cast<float>(i);
    const Rect r{rect.x - grow, rect.y - grow + level, rect.width + 2 * grow,
                 rect.height + 2 * grow};
    FillRoundedRect(r, radius + grow, {shadow.r, shadow.g, shadow.b, shadow.a / (steps + 1)});
  }
}

// ---- Choice of path -----------------------------------------------------------------------

namespace {

bool WholeToken(std::string_view line, std::string_view token) {
  const size_t at = line.find(token);
  if (at == std::string_view::npos) return false;
  auto separator = [](char c) { return c == ' ' || c == '\t'; };
  const bool before = at == 0 || separator(line[at - 1]);
  const size_t after = at + token.size();
  return before && (after == line.size() || separator(line[after]));
}

std::atomic<int> g_gpuPreference{-1};

}  // namespace

bool ResolveGpuRendererFrom(std::string_view environment, std::string_view commandLine,
                            int preference) {
  int env = -1;
  if (!environment.empty()) {
    if (environment[0] == '1') env = 1;
    if (environment[0] == '0') env = 0;
  }
  if (WholeToken(commandLine, "--no-gpu-renderer")) return false;
  const bool gpuSwitch = WholeToken(commandLine, "--gpu-renderer");
  if (env == 0) return false;
  if (env == 1 || gpuSwitch) return true;
  if (preference == 1) return true;
  return false;
}

void SetGpuRendererPreference(std::optional<bool> preference) {
  g_gpuPreference = preference ? (*preference ? 1 : 0) : -1;
}

std::optional<bool> GetGpuRendererPreference() {
  const int p = g_gpuPreference;
  if (p < 0) return std::nullopt;
  return p != 0;
}

uint32_t ParsePaintSuppression(std::string_view value) {
  if (value.empty() || value.size() >= 128) return 0;
  static constexpr std::pair<std::string_view, uint32_t> kWords[] = {
      {"text", kSuppressText}, {"paragraph", kSuppressParagraph}, {"line", kSuppressLine},
      {"icon", kSuppressIcon}, {"shape", kSuppressShape},         {"image", kSuppressImage}};
  uint32_t mask = 0;
  for (const auto& [word, bit] : kWords) {
    if (value.find(word) != std::string_view::npos) mask |= bit;
  }
  return mask;
}

uint32_t PaintSuppressionMask() {
  static const uint32_t mask = [] {
    const char* v = std::getenv("CRLI_PAINT_SUPPRESS");
    return v ? ParsePaintSuppression(v) : 0u;
  }();
  return mask;
}

int32_t ParseSubmissionWait(const char* value) {
  constexpr int32_t kDefault = 2000;
  if (!value) return kDefault;
  const std::string_view text(value, strnlen(value, 16));
  if (text.empty() || text.size() > 15) return kDefault;
  size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (i == text.size()) return kDefault;
  int64_t micros = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return kDefault;
    micros = std::min<int64_t>(micros * 10 + (text[i] - '0'), INT32_MAX);
  }
  return text[0] == '-' ? 0 : static_cast<int32_t>(micros);
}

int32_t SubmissionWaitMicros() {
  static const int32_t micros = ParseSubmissionWait(std::getenv("RHV_SUBMISSION_WAIT_US"));
  return micros;
}

bool TextCostTimingEnabled() {
  static const bool on = [] {
    const char* v = std::getenv("CRLI_TEXT_COST_TIMING");
    return v && std::strlen(v) < 8 && v[0] == '1';
  }();
  return on;
}

bool ResolveGpuRenderer() {
  static const bool answer = [] {
    const char* env = std::getenv("CRL_GPU_RENDERER");
    std::string value = env ? std::string(env).substr(0, 7) : std::string();
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::replace(line.begin(), line.end(), '\0', ' ');
    return ResolveGpuRendererFrom(value, line, g_gpuPreference.load());
  }();
  return answer;
}

}  // namespace crl::ui
