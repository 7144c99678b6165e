#include "ui/gpu/display_list.h"

#include <algorithm>
#include <cmath>

namespace crl::ui::render {
namespace {

constexpr ClipRect kUnbounded{-10000000.0f, -10000000.0f, 20000000.0f, 20000000.0f};
constexpr size_t kTableLimit = 65535;

uint8_t BatchClassOf(uint8_t type) {
  switch (type) {
    case kCommandRoundedRect:
      return 2;
    case kCommandText:
      return 3;
    case kCommandImage:
      return 4;
    case kCommandIcon:
      return 5;
    case kCommandRect:
    case kCommandPattern:
    case kCommandLine:
    case kCommandCircle:
    case kCommandTriangle:
      return 1;
    default:
      return 0;
  }
}

std::array<float, 4> Box(const Rect& r) {
  return {r.x, r.y, r.width, r.height};
}

}  // namespace

uint32_t ColorToArgb(const Color& c) {
  auto channel = [](float v) -> uint32_t {
    const float clamped = v >= 0 ? std::min(v, 1.0f) : 0.0f;  // NaN becomes 0
    return static_cast<uint32_t>(clamped * 255.0f + 0.5f);
  };
  return channel(c.a) << 24 | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

DisplayList::DisplayList() {
  Reset();
}

DisplayCommand& DisplayList::Append(uint8_t type, const std::array<float, 4>& geometry,
                                    uint32_t color, uint32_t extra, float param, uint8_t flags) {
  finalized_ = false;
  DisplayCommand& c = commands_.emplace_back();
  c.type = type;
  c.batchClass = BatchClassOf(type);
  c.flags = flags;
  c.clip = clipStack_.back();
  c.transform = transformStack_.back();
  c.geometry = geometry;
  const float opacity = opacity_.back();
  if (opacity < 1) {
    const uint32_t alpha = std::min<uint32_t>(
        255, static_cast<uint32_t>(static_cast<float>(color >> 24) * opacity + 0.5f));
    color = (color & 0x00FFFFFFu) | alpha << 24;
  }
  c.color = color;
  c.extra = extra;
  c.param = param;
  return c;
}

void DisplayList::FillRect(const Rect& rect, uint32_t color) {
  Append(kCommandRect, Box(rect), color, 0, 0, 0);
}

void DisplayList::StrokeRect(const Rect& rect, uint32_t color, float width) {
  Append(kCommandRect, Box(rect), color, 0, width, kCommandStroked);
}

void DisplayList::FillPattern(const Rect& rect, uint32_t color, uint32_t kind, float cell) {
  Append(kCommandPattern, Box(rect), color, kind, cell > 0 ? cell : 1.0f, 0);
}

void DisplayList::FillRoundedRect(const Rect& rect, float radius, uint32_t color) {
  Append(kCommandRoundedRect, Box(rect), color, 0, radius, 0);
}

void DisplayList::StrokeRoundedRect(const Rect& rect, float radius, uint32_t color, float width) {
  const uint32_t fixed =
      width > 0 ? static_cast<uint32_t>(std::min(width, 255.99f) * 256.0f + 0.5f) : 0u;
  Append(kCommandRoundedRect, Box(rect), color, fixed, radius, kCommandStroked);
}

void DisplayList::Line(Point from, Point to, uint32_t color, float width) {
  Append(kCommandLine, {from.x, from.y, to.x, to.y}, color, 0, width, kCommandStroked);
}

void DisplayList::FillCircle(Point centre, float radius, uint32_t color) {
  Append(kCommandCircle, {centre.x - radius, centre.y - radius, 2 * radius, 2 * radius}, color, 0,
         radius, 0);
}

void DisplayList::Text(const Rect& rect, uint32_t color, std::u16string_view text, float fontSize,
                       uint16_t fontRole, uint16_t flags) {
  TextRun run;
  run.firstChar = static_cast<uint32_t>(chars_.size());
  run.charCount = static_cast<uint32_t>(text.size());
  run.fontSize = fontSize;
  run.fontRole = fontRole;
  run.flags = flags;
  chars_.insert(chars_.end(), text.begin(), text.end());
  textRuns_.push_back(run);
  Append(kCommandText, Box(rect), color, static_cast<uint32_t>(textRuns_.size() - 1), 0, 0);
}

void DisplayList::Image(const Rect& rect, int32_t image, float opacity, float left, float top,
                        float right, float bottom) {
  images_.push_back({image, left, top, right, bottom, 0, 0});
  Append(kCommandImage, Box(rect), 0, static_cast<uint32_t>(images_.size() - 1),
         opacity * opacity_.back(), 0);
}

void DisplayList::ImageFull(const Rect& rect, int32_t image, float opacity) {
  Image(rect, image, opacity, 0, 0, 1, 1);
}

void DisplayList::ImageWithColorMatrix(const Rect& rect, int32_t image, float opacity, float left,
                                       float top, float right, float bottom,
                                       const std::optional<ColorMatrix>& matrix, bool apply) {
  uint32_t index = 0;
  if (matrix) {
    if (colorMatrices_.empty()) {
      colorMatrices_.push_back({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0});
    }
    colorMatrices_.push_back(*matrix);
    index = static_cast<uint32_t>(colorMatrices_.size() - 1);
  }
  Image(rect, image, opacity, left, top, right, bottom);
  images_.back().colorMatrix = index;
  images_.back().applyColorMatrix = apply ? 1 : 0;
}

void DisplayList::Icon(const Rect& rect, uint32_t color, std::string_view markup) {
  icons_.push_back({static_cast<uint32_t>(bytes_.size()), static_cast<uint32_t>(markup.size())});
  bytes_.insert(bytes_.end(), markup.begin(), markup.end());
  Append(kCommandIcon, Box(rect), color, static_cast<uint32_t>(icons_.size() - 1), 0, 0);
}

bool DisplayList::Triangle(Point p0, Point p1, Point p2, uint32_t color, uint32_t outerEdges) {
  const float cross = (p2.y - p0.y) * (p1.x - p0.x) - (p1.y - p0.y) * (p2.x - p0.x);
  if (cross >= -1e-6f && cross <= 1e-6f) return false;
  if (!std::isfinite(cross)) return false;
  triangles_.push_back({p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, outerEdges});
  const float x0 = std::min({p0.x, p1.x, p2.x}), y0 = std::min({p0.y, p1.y, p2.y});
  const float x1 = std::max({p0.x, p1.x, p2.x}), y1 = std::max({p0.y, p1.y, p2.y});
  Append(kCommandTriangle, {x0, y0, x1 - x0, y1 - y0}, color,
         static_cast<uint32_t>(triangles_.size() - 1), 0, 0);
  return true;
}

void DisplayList::PushClip(const Rect& rect) {
  ClipRect r{rect.x, rect.y, rect.width, rect.height};
  const Transform2D& m = transforms_[transformStack_.back()];
  if (!(m == Transform2D{})) {
    const Point corners[4] = {
        {r.x, r.y}, {r.x + r.width, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}};
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int i = 0; i < 4; ++i) {
      const float x = m.m11 * corners[i].x + m.m21 * corners[i].y + m.dx;
      const float y = m.m12 * corners[i].x + m.m22 * corners[i].y + m.dy;
      x0 = i == 0 ? x : std::min(x0, x);
      y0 = i == 0 ? y : std::min(y0, y);
      x1 = i == 0 ? x : std::max(x1, x);
      y1 = i == 0 ? y : std::max(y1, y);
    }
    r = {x0, y0, x1 - x0, y1 - y0};
  }
  const ClipRect current = CurrentClip();
  // A clip that is not a finite rectangle (or lies under a transform that is not finite) shows
  // nothing; its numbers must not reach the clip table.
  if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) ||
      !std::isfinite(r.height)) {
    r = {current.x, current.y, 0, 0};
  }
  ClipRect cut;
  cut.x = std::max(r.x, current.x);
  cut.y = std::max(r.y, current.y);
  cut.width = std::max(0.0f, std::min(r.x + r.width, current.x + current.width) - cut.x);
  cut.height = std::max(0.0f, std::min(r.y + r.height, current.y + current.height) - cut.y);
  if (!(cut == current) && clips_.size() < kTableLimit) {
    clips_.push_back(cut);
    clipStack_.push_back(static_cast<uint16_t>(clips_.size() - 1));
  } else {
    clipStack_.push_back(clipStack_.back());
  }
}

void DisplayList::PopClip() {
  if (clipStack_.size() >= 2) clipStack_.pop_back();
}

void DisplayList::PushTransform(const Transform2D& matrix) {
  if (transforms_.size() > kTableLimit - 1) {
    transformStack_.push_back(transformStack_.back());
    return;
  }
  transforms_.push_back(matrix);
  transformStack_.push_back(static_cast<uint16_t>(transforms_.size() - 1));
}

void DisplayList::PopTransform() {
  if (transformStack_.size() >= 2) transformStack_.pop_back();
}

void DisplayList::PushOpacity(float opacity) {
  opacity_.push_back(opacity >= 0 ? std::min(opacity, 1.0f) : 0.0f);
}

void DisplayList::PopOpacity() {
  if (opacity_.size() >= 2) opacity_.pop_back();
}

void DisplayList::Reset() {
  commands_.clear();
  runs_.clear();
  clips_.clear();
  transforms_.clear();
  textRuns_.clear();
  chars_.clear();
  icons_.clear();
  triangles_.clear();
  images_.clear();
  colorMatrices_.clear();
  bytes_.clear();
  clipStack_.clear();
  transformStack_.clear();
  opacity_.clear();
  unsupported = 0;
  finalized_ = false;
  clips_.push_back(kUnbounded);
  transforms_.push_back({});
  clipStack_.push_back(0);
  transformStack_.push_back(0);
  opacity_.push_back(1.0f);
}

void DisplayList::Finalize() {
  runs_.clear();
  finalized_ = true;
  for (size_t i = 0; i < commands_.size(); ++i) {
    const uint8_t cls = commands_[i].batchClass;
    if (runs_.empty() || runs_.back().batchClass != cls) {
      runs_.push_back({cls, static_cast<int32_t>(i), 0});
    }
    ++runs_.back().count;
  }
}

std::u16string_view DisplayList::TextOf(const TextRun& run) const {
  if (run.firstChar > chars_.size() || run.charCount > chars_.size() - run.firstChar) return {};
  return {chars_.data() + run.firstChar, run.charCount};
}

std::string_view DisplayList::IconMarkup(const IconRef& ref) const {
  if (ref.offset > bytes_.size() || ref.length > bytes_.size() - ref.offset) return {};
  return {bytes_.data() + ref.offset, ref.length};
}

// ---- Pool ---------------------------------------------------------------------------------

DisplayListPool::DisplayListPool(int32_t slots) {
  slots_.resize(static_cast<size_t>(std::clamp(slots, 2, 8)));
  for (Slot& s : slots_)
    s.list = std::make_unique<DisplayList>();
}

DisplayListPool::Slot* DisplayListPool::SlotOf(const DisplayList* list) {
  for (Slot& s : slots_) {
    if (s.list.get() == list) return &s;
  }
  return nullptr;
}

DisplayList* DisplayListPool::Acquire() {
  std::lock_guard<std::mutex> hold(mutex_);
  Slot* taken = nullptr;
  for (Slot& s : slots_) {
    if (s.state == kFree) {
      taken = &s;
      break;
    }
  }
  if (!taken) {
    // Another recorder may still be filling its list, so a recording slot is taken back only
    // when nothing else is left: the one recording longest belongs to an abandoned frame.
    for (Slot& s : slots_) {
      if (s.state == kRecording && (!taken || s.sequence < taken->sequence)) taken = &s;
    }
    if (taken) ++reclaimed_;
  }
  if (!taken) {
    ++failed_;
    return nullptr;
  }
  taken->state = kRecording;
  taken->sequence = nextSequence_++;
  taken->list->Reset();
  ++acquisitions_;
  return taken->list.get();
}

void DisplayListPool::Submit(DisplayList* list) {
  std::lock_guard<std::mutex> hold(mutex_);
  Slot* s = SlotOf(list);
  if (!s || s->state != kRecording) return;
  s->list->Finalize();
  s->state = kReady;
}

DisplayList* DisplayListPool::TakeReady() {
  std::lock_guard<std::mutex> hold(mutex_);
  Slot* oldest = nullptr;
  for (Slot& s : slots_) {
    if (s.state == kReady && (!oldest || s.sequence < oldest->sequence)) oldest = &s;
  }
  if (!oldest) return nullptr;
  oldest->state = kRendering;
  ++taken_;
  return oldest->list.get();
}

void DisplayListPool::Release(DisplayList* list) {
  std::lock_guard<std::mutex> hold(mutex_);
  Slot* s = SlotOf(list);
  if (s && s->state == kRendering) s->state = kFree;
}

uint64_t DisplayListPool::FailedAcquisitions() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return failed_;
}
uint64_t DisplayListPool::Acquisitions() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return acquisitions_;
}
uint64_t DisplayListPool::Taken() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return taken_;
}
uint64_t DisplayListPool::Reclaimed() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return reclaimed_;
}

}  // namespace crl::ui::render
