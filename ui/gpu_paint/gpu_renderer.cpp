#include "ui/gpu_paint/gpu_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gpu/device/graphics_device.h"
#include "gpu/device/shared_texture_registry.h"
#include "ui/cairo/cairo_geometry.h"
#include "ui/gpu/display_geometry.h"
#include "ui/gpu_paint/shape_coverage.h"
#include "ui/text/text_engine.h"

namespace crl::ui {
namespace {

render::Transform2D ToTransform(const Matrix3x2& m) {
  return {m.m11, m.m12, m.m21, m.m22, m.dx, m.dy};
}

// The runtime blends straight colour: a premultiplied picture (alpha mode 1) would come out
// darker wherever it is translucent. Any other alpha mode means opaque.
std::vector<uint32_t> StraightPixels(const uint32_t* pixels, int32_t width, int32_t height,
                                     int32_t alphaMode) {
  std::vector<uint32_t> copy(pixels,
                             pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
  for (uint32_t& p : copy) {
    const uint32_t a = p >> 24;
    if (alphaMode != 1 || a == 255) {
      p |= 0xFF000000u;
    } else if (a == 0) {
      p = 0;
    } else {
      auto straight = [a](uint32_t c) { return std::min((c * 255 + a / 2) / a, 255u); };
      p = a << 24 | straight(p >> 16 & 0xFF) << 16 | straight(p >> 8 & 0xFF) << 8 |
          straight(p & 0xFF);
    }
  }
  return copy;
}

// Pixel buffers beyond the first bound are let go, least recently drawn first, down to the
// second.
constexpr size_t kPixelBuffersKept = 512;
constexpr size_t kPixelBuffersAfterTrim = 384;

// Shared textures stay open while a window shows a handful of them; beyond that, those unused
// for this many frames are let go.
constexpr size_t kSharedTexturesKept = 12;
constexpr uint64_t kSharedTextureIdleFrames = 240;

}  // namespace

GpuRenderer::GpuRenderer(PresentationFactory presentation)
    : presentation_(std::move(presentation)), text_(std::make_unique<TextEngine>()) {}
GpuRenderer::~GpuRenderer() {
  Close();
}

void GpuRenderer::DrawPixelBuffer(const PixelBuffer& b, const Rect& rect) {
  if (!b.pixels || b.ownerKey == 0 || b.width < 1 || b.height < 1 || EmptyRect(rect) ||
      !AllFinite(rect, b.source, b.tileOriginX, b.tileOriginY)) {
    return;
  }
  if (b.tiled) {
    DrawPixelsTiled(b, rect);
    return;
  }
  auto* l = Drawing();
  if (!l || !painter_) return;
  PixelBufferEntry& entry = pixelBuffers_[b.ownerKey];
  if (entry.slot < 0 || entry.version != b.version || entry.width != b.width ||
      entry.height != b.height || entry.alphaMode != b.alphaMode ||
      !painter_->ImageSlotOccupied(entry.slot)) {
    const std::vector<uint32_t> pixels = StraightPixels(b.pixels, b.width, b.height, b.alphaMode);
    entry.slot = painter_->UploadImage(b.ownerKey, pixels.data(), static_cast<uint32_t>(b.width),
                                       static_cast<uint32_t>(b.height), b.version, false, false);
    if (entry.slot < 0) {
      pixelBuffers_.erase(b.ownerKey);
      return;
    }
    entry.version = b.version;
    entry.width = b.width;
    entry.height = b.height;
    entry.alphaMode = b.alphaMode;
  }
  entry.lastUse = frames_;
  const auto w = static_cast<float>(b.width), h = static_cast<float>(b.height);
  const Rect& from = b.source.width > 0 && b.source.height > 0 ? b.source : Rect{0, 0, w, h};
  l->Image(rect, entry.slot, std::clamp(b.opacity, 0.0f, 1.0f), from.x / w, from.y / h,
           (from.x + from.width) / w, (from.y + from.height) / h);
  DropOldPixelBuffers();
}

void GpuRenderer::DropOldPixelBuffers() {
  if (pixelBuffers_.size() <= kPixelBuffersKept) return;
  std::vector<std::pair<uint64_t, uint64_t>> byUse;  // last use, key
  for (const auto& [key, entry] : pixelBuffers_)
    byUse.emplace_back(entry.lastUse, key);
  std::sort(byUse.begin(), byUse.end());
  for (size_t i = 0; i + kPixelBuffersAfterTrim < byUse.size(); ++i) {
    painter_->ReleaseImage(byUse[i].second);
    pixelBuffers_.erase(byUse[i].second);
  }
}

void GpuRenderer::Close() {
  // The media device must not go on waiting for a fence that is about to close; another
  // window's fence, published since, stays.
  if (painter_ && painter_->FenceSharedHandle() == GraphicsDevice::UiFenceHandle())
    GraphicsDevice::SetUiFenceHandle(0);
  shared_.clear();
  pixelBuffers_.clear();
  painter_.reset();
  target_.reset();
}

bool GpuRenderer::Initialize(const NativeSurface& surface, bool allowGpu) {
  Close();
  if (!allowGpu) return false;
  std::shared_ptr<gpu::PresentationTarget> target;
  if (surface.kind == NativeSurface::Kind::kX11) {
    if (presentation_) target = presentation_(surface);
  } else {
    target = std::make_shared<gpu::HeadlessPresentation>();
  }
  if (!target) return false;
  auto painter = std::make_unique<render::GpuPainter>();
  if (!painter->Initialize(target, std::max(surface.pixelWidth, 1u),
                           std::max(surface.pixelHeight, 1u))) {
    return false;
  }
  painter_ = std::move(painter);
  target_ = std::move(target);
  // From now on the media work makes its pictures shareable with this path, for the life of
  // the process.
  GraphicsDevice::SetSharedTexturesEnabled(true);
  GraphicsDevice::SetUiFenceHandle(painter_->FenceSharedHandle());
  return true;
}

bool GpuRenderer::Resize(uint32_t pixelWidth, uint32_t pixelHeight) {
  return painter_ && painter_->Resize(pixelWidth, pixelHeight);
}

void GpuRenderer::SetDpi(float dpi) {
  if (dpi == dpi_) return;
  dpi_ = dpi > 0 ? dpi : 96;
  text_->ClearCaches();
  if (painter_) painter_->ResetTextAtlas();
}

bool GpuRenderer::IsReady() const {
  return painter_ && painter_->IsUsable();
}

bool GpuRenderer::BeginFrame() {
  if (!IsReady()) return false;
  list_ = painter_->BeginFrame();
  if (!list_) return false;
  list_->Reset();
  ++frames_;
  transforms_.assign(1, Matrix3x2{});
  transformDrawable_ = true;
  opacity_.assign(1, 1.0f);
  return true;
}

void GpuRenderer::Clear(const Color& color) {
  clear_ = {color.r, color.g, color.b, color.a};
  // Whatever was recorded before is covered by the clear.
  if (list_) list_->Reset();
}

bool GpuRenderer::Present(const std::filesystem::path* pngPath, FrameCapture* capture) {
  (void)pngPath;  // saving frames is the Cairo path's; the GPU path captures only
  if (!list_ || !painter_) return false;
  render::DisplayList* list = list_;
  list_ = nullptr;
  if (capture) painter_->RequestCapture();
  if (!painter_->SubmitFrame(list, clear_, PixelScale())) return false;
  // The shared media device may reuse what this frame sampled once the GPU passes this value.
  if (const uint64_t value = painter_->LastSignalledFence(); value != 0)
    GraphicsDevice::PublishUiReleaseValue(value);
  if (capture) {
    uint32_t w = 0, h = 0;
    std::optional<std::vector<std::byte>> pixels = painter_->TakeCapture(w, h);
    capture->complete = pixels.has_value();
    if (pixels) {
      capture->pixels.resize(pixels->size());
      std::memcpy(capture->pixels.data(), pixels->data(), pixels->size());
      capture->width = w;
      capture->height = h;
      capture->premultiplied = true;
    }
  }
  return true;
}

RendererStats GpuRenderer::Stats() const {
  RendererStats s;
  s.gpuBackend = true;
  if (!painter_) return s;
  s.gpuSubmitP50 = painter_->SubmitTimes().median;
  s.gpuSubmitP99 = painter_->SubmitTimes().p99;
  s.gpuBatchP99 = painter_->BatchTimes().p99;
  s.gpuUploadP99 = painter_->UploadTimes().p99;
  s.gpuPresentP99 = painter_->PresentTimes().p99;
  s.gpuAtlasUploads = painter_->AtlasUploads();
  s.gpuFramesPresented = painter_->PresentedFrames();
  s.gpuFramesDropped = painter_->FramesDropped();
  s.gpuFramesPacedOut = painter_->FramesPacedOut();
  s.gpuFramesRefused = painter_->FramesRefused();
  s.gpuCommandsDeferred = painter_->CommandsDeferred();
  s.gpuCommandsUnsupported = painter_->CommandsUnsupported() + unsupportedOutsideFrames_;
  return s;
}

bool GpuRenderer::SimulateGpuDeviceLoss() {
  if (!painter_) return false;
  painter_->MarkRuntimeLost();
  return true;
}

render::DisplayList* GpuRenderer::Recording() {
  return list_;
}

render::DisplayList* GpuRenderer::Drawing() {
  return transformDrawable_ ? list_ : nullptr;
}

void GpuRenderer::Unsupported() {
  if (list_) {
    ++list_->unsupported;
  } else {
    ++unsupportedOutsideFrames_;
  }
}

void GpuRenderer::FillRect(const Rect& rect, const Color& color) {
  if (!Finite(rect)) return;
  if (auto* l = Drawing()) l->FillRect(rect, render::ColorToArgb(color));
}

void GpuRenderer::DrawRect(const Rect& rect, const Color& color, float strokeWidth) {
  if (!AllFinite(rect, strokeWidth)) return;
  if (auto* l = Drawing()) l->StrokeRect(rect, render::ColorToArgb(color), strokeWidth);
}

void GpuRenderer::DrawDashedRect(const Rect& rect, const Color& color, float strokeWidth,
                                 float dash, float phase) {
  auto* l = Drawing();
  if (!l || !(rect.width > 0) || !(rect.height > 0)) return;
  if (!AllFinite(rect, strokeWidth, dash, phase)) return;
  const float w = strokeWidth > 0 ? strokeWidth : 1;
  render::RecordDashedRect(*l, rect, render::ColorToArgb(color), strokeWidth,
                           std::max(dash / w, 0.25f), phase / w);
}

void GpuRenderer::FillRoundedRect(const Rect& rect, float radius, const Color& color) {
  if (!AllFinite(rect, radius)) return;
  if (auto* l = Drawing()) l->FillRoundedRect(rect, radius, render::ColorToArgb(color));
}

void GpuRenderer::DrawRoundedRect(const Rect& rect, float radius, const Color& color,
                                  float strokeWidth) {
  if (!AllFinite(rect, radius, strokeWidth)) return;
  if (auto* l = Drawing())
    l->StrokeRoundedRect(rect, radius, render::ColorToArgb(color), strokeWidth);
}

void GpuRenderer::DrawLine(Point a, Point b, const Color& color, float strokeWidth) {
  if (!AllFinite(a, b, strokeWidth)) return;
  if (auto* l = Drawing()) l->Line(a, b, render::ColorToArgb(color), strokeWidth);
}

void GpuRenderer::DrawLineEx(Point a, Point b, const Color& color, float strokeWidth, float dash,
                             float phase, bool roundCaps) {
  auto* l = Drawing();
  if (!l || !AllFinite(a, b, strokeWidth, dash, phase)) return;
  const float w = strokeWidth > 0 ? strokeWidth : 1;
  render::RecordDashedLine(*l, a, b, render::ColorToArgb(color), strokeWidth,
                           std::max(dash / w, 0.25f), phase / w, roundCaps ? 1 : 0);
}

void GpuRenderer::FillCircle(Point centre, float radius, const Color& color) {
  if (!AllFinite(centre, radius)) return;
  if (auto* l = Drawing()) l->FillCircle(centre, std::fabs(radius), render::ColorToArgb(color));
}

void GpuRenderer::FillPolygon(const Point* points, size_t count, const Color& color) {
  auto* l = Drawing();
  if (!l || !points || count < 3 || !FinitePoints(points, count)) return;
  render::RecordConvexPolygon(*l, points, count, render::ColorToArgb(color));
}

void GpuRenderer::FillPattern(const Rect& rect, uint32_t kind, const Color& foreground,
                              const Color& background, float cell) {
  auto* l = Drawing();
  if (!l || !(rect.width > 0) || !(rect.height > 0) || !AllFinite(rect, cell)) return;
  // Kinds without cells of the first colour show the second everywhere.
  const uint32_t cells = kind <= 5 ? kind : 6;
  // Each colour covers only its own cells, so a translucent first colour does not show the
  // second beneath it.
  l->FillPattern(rect, render::ColorToArgb(background), cells | render::kPatternOtherCells, cell);
  l->FillPattern(rect, render::ColorToArgb(foreground), cells, cell);
}

void GpuRenderer::PushClip(const Rect& rect) {
  if (auto* l = Recording()) l->PushClip(rect);
}

void GpuRenderer::PopClip() {
  if (auto* l = Recording()) l->PopClip();
}

void GpuRenderer::PushOpacity(float opacity) {
  const float combined = std::clamp(opacity, 0.0f, 1.0f) * opacity_.back();
  opacity_.push_back(combined);
  if (auto* l = Recording()) l->PushOpacity(combined);
}

void GpuRenderer::PopOpacity() {
  if (opacity_.size() >= 2) opacity_.pop_back();
  if (auto* l = Recording()) l->PopOpacity();
}

void GpuRenderer::PushTransform(const Matrix3x2& matrix) {
  transforms_.push_back(Multiply(matrix, transforms_.back()));
  transformDrawable_ = DrawableMatrix(transforms_.back(), 1);
  if (auto* l = Recording()) l->PushTransform(ToTransform(transforms_.back()));
}

void GpuRenderer::PopTransform() {
  if (transforms_.size() >= 2) transforms_.pop_back();
  transformDrawable_ = DrawableMatrix(transforms_.back(), 1);
  if (auto* l = Recording()) l->PopTransform();
}

void GpuRenderer::DrawText(std::u16string_view text, const Rect& rect, const Color& color,
                           float size, bool bold, int32_t horizontal, int32_t vertical,
                           bool ellipsis, TextKind kind, bool italic, bool literal) {
  (void)literal;
  auto* l = Drawing();
  if (!l || text.empty() || !Finite(rect)) return;
  uint16_t flags = render::TextAlignFlags(horizontal, vertical);
  if (bold) flags |= render::kTextBold;
  if (italic) flags |= render::kTextItalic;
  if (ellipsis) flags |= render::kTextEllipsis;
  l->Text(rect, render::ColorToArgb(color), text, UsableTextSize(size, kind),
          static_cast<uint16_t>(std::max(kind, 0)), flags);
}

Size GpuRenderer::MeasureText(std::u16string_view text, float size, bool bold, float maxWidth,
                              TextKind kind, bool italic, bool literal) {
  return text_->MeasureText(text, size, bold, maxWidth, kind, italic, literal);
}

void GpuRenderer::DrawIcon(std::string_view svgTemplate, const Rect& rect, const Color& color) {
  if (!Finite(rect)) return;
  if (auto* l = Drawing()) l->Icon(rect, render::ColorToArgb(color), svgTemplate);
}

void GpuRenderer::DrawCursor(int32_t cursorKind, Point position, float size) {
  if (!AllFinite(position, size)) return;
  DrawCursorShape(cursorKind, position, size);
}

void GpuRenderer::DrawDecoration(const Rect& rect, std::string_view decorationId, float blur) {
  (void)rect;
  (void)decorationId;
  (void)blur;
  Unsupported();
}

void GpuRenderer::DrawElevationShadow(const Rect& rect, float radius, int32_t level,
                                      const Color& shadow) {
  (void)rect;
  (void)radius;
  (void)level;
  (void)shadow;
  Unsupported();
}

uint32_t GpuRenderer::RegisterImage(const uint32_t* pixels, int32_t width, int32_t height,
                                    int32_t alphaMode) {
  if (!painter_ || !pixels || width < 1 || height < 1) return 0;
  const std::vector<uint32_t> copy = StraightPixels(pixels, width, height, alphaMode);
  const uint32_t id = nextPictureId_++;
  const int32_t slot = painter_->UploadImage(id, copy.data(), static_cast<uint32_t>(width),
                                             static_cast<uint32_t>(height), 1, false, false);
  if (slot < 0) return 0;
  pictures_[id] = {slot, width, height};
  return id;
}

void GpuRenderer::DrawRegisteredImage(uint32_t id, const Rect& rect,
                                      const std::optional<Rect>& source, float opacity,
                                      int32_t sampling) {
  (void)sampling;  // the runtime's batch samples linearly
  auto* l = Drawing();
  const auto it = pictures_.find(id);
  if (!l || it == pictures_.end() || !(rect.width > 0) || !(rect.height > 0)) return;
  if (!Finite(rect) || (source && !Finite(*source))) return;
  const auto w = static_cast<float>(it->second.width), h = static_cast<float>(it->second.height);
  const Rect from = source && source->width > 0 && source->height > 0 ? *source : Rect{0, 0, w, h};
  l->Image(rect, it->second.slot, std::clamp(opacity, 0.0f, 1.0f), from.x / w, from.y / h,
           (from.x + from.width) / w, (from.y + from.height) / h);
}

Size GpuRenderer::ImageSize(uint32_t id) const {
  const auto it = pictures_.find(id);
  if (it == pictures_.end()) return {};
  return {static_cast<float>(it->second.width), static_cast<float>(it->second.height)};
}

void GpuRenderer::ReleaseImage(uint32_t id) {
  const auto it = pictures_.find(id);
  if (it == pictures_.end()) return;
  if (painter_) painter_->ReleaseImage(id);
  pictures_.erase(it);
}

bool GpuRenderer::DrawImage(const gpu::soft::Resource* texture, int32_t width, int32_t height,
                            const Rect& rect, float opacity, int32_t turns) {
  return DrawSharedTexture(texture, width, height, rect, opacity, turns, std::nullopt);
}

bool GpuRenderer::DrawImageRegion(const gpu::soft::Resource* texture, int32_t width, int32_t height,
                                  const Rect& source, const Rect& destination,
                                  const Matrix3x2& transform, const Rect& clip, float opacity) {
  if (!texture || width < 1 || height < 1 || EmptyRect(source) || EmptyRect(destination) ||
      EmptyRect(clip) || !AllFinite(source, destination, clip)) {
    return false;
  }
  PushClip(clip);
  PushTransform(transform);
  const bool drawn = DrawSharedTexture(texture, width, height, destination, opacity, 0, source);
  PopTransform();
  PopClip();
  return drawn;
}

bool GpuRenderer::DrawSharedTexture(const gpu::soft::Resource* texture, int32_t width,
                                    int32_t height, const Rect& rect, float opacity, int32_t turns,
                                    const std::optional<Rect>& source) {
  auto* l = Drawing();
  if (!l || !painter_ || !texture || width < 1 || height < 1 || EmptyRect(rect) || !Finite(rect)) {
    return false;
  }
  const SharedTextureInfo info = SharedTextureRegistry::Instance().Lookup(texture);
  // The producer's fence for this texture, else the one its device signalled last: without
  // either nothing says when the picture is complete.
  GraphicsDevice::FenceSlot fence{info.fence, info.fenceValue};
  if (fence.handle == 0 || fence.value == 0) fence = GraphicsDevice::LatestSharedFence();
  if (fence.handle == 0 || fence.value == 0) return false;
  const int32_t slot = OpenSharedTexture(texture, width, height, info.generation, info.Handle(),
                                         info.width, info.height);
  if (slot < 0) return false;
  if (!painter_->WaitForFence(fence.handle, fence.value)) return false;
  shared_[texture].lastUse = frames_;
  DropUnusedSharedTextures();

  const QuarterTurn placement = QuarterTurnPlacement(rect, turns);
  if (placement.transform) PushTransform(*placement.transform);
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  const Rect from = source && source->width > 0 && source->height > 0 ? *source : Rect{0, 0, w, h};
  l->Image(placement.rect, slot, std::clamp(opacity, 0.0f, 1.0f), from.x / w, from.y / h,
           (from.x + from.width) / w, (from.y + from.height) / h);
  if (placement.transform) PopTransform();
  return true;
}

int32_t GpuRenderer::OpenSharedTexture(const gpu::soft::Resource* texture, int32_t width,
                                       int32_t height, uint64_t generation,
                                       gpu::soft::SharedHandle handle, int32_t handleWidth,
                                       int32_t handleHeight) {
  const auto key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(texture));
  SharedTexture& entry = shared_[texture];
  if (entry.slot >= 0) {
    const bool sameRecord = generation == 0 || generation == entry.generation;
    const bool sameSize = entry.width == width && entry.height == height;
    if (sameRecord && sameSize) return entry.slot;
    painter_->ReleaseImage(key);
    if (!sameSize && sameRecord) {
      shared_.erase(texture);
      return -1;
    }
    entry = {};
  }
  int32_t slot = -1;
  if (handle == 0) {
    // Not registered: share it here, if it is a picture of the size the caller says.
    const gpu::soft::TextureDesc& desc = texture->Desc();
    if (desc.format == gpu::soft::Format::B8G8R8A8Unorm &&
        desc.width == static_cast<uint32_t>(width) &&
        desc.height == static_cast<uint32_t>(height)) {
      // Textures are always owned by shared pointers; the handle keeps it open meanwhile.
      const gpu::soft::SharedHandle own = gpu::soft::CreateSharedHandle(
          std::const_pointer_cast<gpu::soft::Resource>(texture->shared_from_this()));
      if (own != 0) {
        slot = painter_->RegisterSharedTexture(key, own, static_cast<uint32_t>(width),
                                               static_cast<uint32_t>(height));
        gpu::soft::CloseSharedHandle(own);
      }
    }
  } else if (handleWidth == width && handleHeight == height) {
    slot = painter_->RegisterSharedTexture(key, handle, static_cast<uint32_t>(width),
                                           static_cast<uint32_t>(height));
  }
  if (slot < 0) {
    shared_.erase(texture);
    return -1;
  }
  entry = {slot, width, height, handle == 0 ? 0 : generation, frames_};
  return slot;
}

void GpuRenderer::DropSharedTexture(const gpu::soft::Resource* texture) {
  if (painter_) painter_->ReleaseImage(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(texture)));
  shared_.erase(texture);
}

void GpuRenderer::DropUnusedSharedTextures() {
  if (shared_.size() <= kSharedTexturesKept) return;
  std::vector<const gpu::soft::Resource*> idle;
  for (const auto& [texture, entry] : shared_) {
    if (frames_ - entry.lastUse >= kSharedTextureIdleFrames) idle.push_back(texture);
  }
  for (const gpu::soft::Resource* texture : idle)
    DropSharedTexture(texture);
}

}  // namespace crl::ui
