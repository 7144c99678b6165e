#include "gpu/plates/visualization_plate_painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "gpu/device/device_error_text.h"
#include "gpu/device/shared_texture_registry.h"
#include "gpu/plates/visualization_kernels.h"

namespace rhv::gfx {
namespace {

namespace soft = crl::gpu::soft;

constexpr std::uint64_t kPoolBytes = 268435456;  // 256 MiB
constexpr std::size_t kPoolSurfaces = 40;
constexpr double kTwoPi = 6.283185307179586;

float Finite(double value) {
  const float f = static_cast<float>(value);
  return std::isfinite(f) ? f : 0.0f;
}

void Set(float* vector, double x, double y, double z, double w) {
  vector[0] = Finite(x);
  vector[1] = Finite(y);
  vector[2] = Finite(z);
  vector[3] = Finite(w);
}

std::uint32_t BandCount(const VisualizationFrame& frame) {
  return frame.bands > 0 ? static_cast<std::uint32_t>(std::min(frame.bands, 128)) : 1u;
}

std::uint32_t HistoryRows(const VisualizationFrame& frame) {
  const std::int32_t rows = frame.style == 5 || frame.style == 6 ? frame.depth : 0;
  return static_cast<std::uint32_t>(std::clamp(rows, 0, 128));
}

std::uint32_t WaveformColumns(const VisualizationFrame& frame) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(frame.waveform.size(), 4096));
}

}  // namespace

struct VisualizationSurface {
  std::shared_ptr<soft::Resource> texture;
  std::shared_ptr<soft::RenderTargetView> rtv;
  std::int32_t width = 0;
  std::int32_t height = 0;
  ~VisualizationSurface() {
    if (texture) crl::ui::SharedTextureRegistry::Instance().Remove(texture.get());
  }
};

VisualizationConstants PackVisualizationConstants(const VisualizationFrame& f, std::int32_t width,
                                                  std::int32_t height) {
  VisualizationConstants k;
  std::memset(&k, 0, sizeof k);
  const std::uint32_t columns = WaveformColumns(f);
  double decay = 0.0;
  if (f.beatActive)
    decay = std::exp(-std::max(f.timeSinceBeat, 0.0) / std::max(f.beatFalloff, 0.02));
  const double onset = f.levels[5];
  const double pulse = std::min(1.0, f.onsetAmount * onset + decay);
  double offset = 0.0;
  if (f.beatActive && f.beatResponse != 0) {
    offset = (static_cast<double>(f.beatIndex % 65536) + f.beatPhase -
              std::sin(kTwoPi * f.beatPhase) / kTwoPi) *
             f.beatAmount * 0.35;
  }
  Set(k.frame, width, height, f.time, f.style);
  Set(k.counts, BandCount(f), HistoryRows(f), columns, f.colorAlong);
  Set(k.levels, f.reaction * f.levels[0], f.reaction * f.amplitude * f.levels[2],
      f.reaction * f.levels[3], f.reaction * f.levels[4]);
  Set(k.shape, f.fill, f.innerRadius, f.size, f.glow);
  Set(k.options, f.mirror, f.channels, f.roundCaps ? 1 : 0, f.peakHold ? 1 : 0);
  Set(k.beat, pulse, f.beatResponse, f.beatAmount, f.rings ? 1 : 0);
  Set(k.detail, f.perspective,
      static_cast<double>(f.playheadColumn) * columns /
          std::max<double>(static_cast<double>(f.waveform.size()), 1.0),
      f.flags, onset);
  Set(k.motion, (offset + f.time) * f.speed, f.shape, f.sway, f.symmetric ? 1 : 0);
  Set(k.tuning, f.intensity, f.amplitude, f.reaction, f.speed);
  Set(k.edge1, f.edge, f.align, f.length, f.fade);
  Set(k.edge2, f.height, f.blur, f.baseline, f.ambient);
  return k;
}

void PackVisualizationAudioData(const VisualizationFrame& f, std::vector<float>& texels) {
  texels.assign(static_cast<std::size_t>(kAudioDataWidth) * kAudioDataHeight * 4, 0.0f);
  const auto at = [&](std::uint32_t row, std::uint32_t column) {
    return texels.data() + (static_cast<std::size_t>(row) * kAudioDataWidth + column) * 4;
  };
  const auto value = [](const std::vector<float>& values, std::size_t index) {
    return index < values.size() ? Finite(values[index]) : 0.0f;
  };
  const std::uint32_t bands = BandCount(f);
  for (std::uint32_t j = 0; j < bands; ++j) {
    float* t = at(0, j);
    t[0] = value(f.bandLevels, j);
    t[1] = value(f.peakHoldLevels, j);
    t[2] = value(f.leftLevels, j);
    t[3] = value(f.rightLevels, j);
  }
  // History rows hold every band of the frame, even past the 128 that are packed.
  const std::size_t stride = static_cast<std::size_t>(std::max(f.bands, 1));
  const std::uint32_t rows = HistoryRows(f);
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::uint32_t j = 0; j < bands; ++j)
      at(1 + r, j)[0] = value(f.history, r * stride + j);
  }
  const std::uint32_t columns = WaveformColumns(f);
  const std::size_t points = f.waveform.size();
  for (std::uint32_t c = 0; c < columns; ++c) {
    const std::size_t first = static_cast<std::size_t>(c) * points / columns;
    const std::size_t end = std::max(first + 1, static_cast<std::size_t>(c + 1) * points / columns);
    float low = 1.0f;
    float high = -1.0f;
    for (std::size_t i = first; i < end && i < points; ++i) {
      low = std::min(low, Finite(f.waveform[i].first));
      high = std::max(high, Finite(f.waveform[i].second));
    }
    float* t = at(129 + c / kAudioDataWidth, c % kAudioDataWidth);
    t[0] = low;
    t[1] = high;
  }
  for (std::uint32_t e = 0; e < 256; ++e) {
    float* t = at(161 + e / kAudioDataWidth, e % kAudioDataWidth);
    for (int i = 0; i < 4; ++i)
      t[i] = Finite(f.palette[e][static_cast<std::size_t>(i)]);
  }
  for (std::uint32_t k = 0; k < 4; ++k) {
    float* t = at(163, k);
    if (k < f.recentBeatAges.size()) {
      t[0] = Finite(f.recentBeatAges[k]);
      t[1] = k < f.recentBeatIndices.size() ? static_cast<float>(f.recentBeatIndices[k] % 65536)
                                            : 0.0f;
    } else {
      t[0] = -1.0f;
    }
  }
}

void DefaultVisualizationPalette(std::array<std::array<float, 4>, 256>& palette) {
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const float t = static_cast<float>(i) / 255.0f;
    palette[i] = {1.0f, 1.0f - 0.15f * t, 1.0f - 0.35f * t, 1.0f};
  }
}

std::pair<std::int32_t, std::int32_t> VisualizationPlateSize(std::int32_t style, std::int32_t width,
                                                             std::int32_t height) {
  const std::int32_t w = std::max(width, 1);
  const std::int32_t h = std::max(height, 1);
  const std::int32_t limit = style == 4 || style == 5 || style == 7 || style == 32 ? 1080 : 2160;
  if (h <= limit) return {w, h};
  const double scaled = std::round(static_cast<double>(limit) / h * w);
  return {std::max(static_cast<std::int32_t>(scaled), 1), limit};
}

struct VisualizationPlatePainter::Impl {
  std::shared_ptr<crl::ui::GraphicsDevice> device;
  std::shared_ptr<soft::DeviceContext> deferred;
  std::shared_ptr<soft::VertexShader> vertexShader;
  std::shared_ptr<soft::PixelShader> pixelShader;
  std::shared_ptr<soft::Resource> constants;
  std::shared_ptr<soft::Resource> audioData;
  std::shared_ptr<soft::ShaderResourceView> audioView;
  std::shared_ptr<soft::RasterizerState> rasterizer;
  VisualizationConstants cpuConstants{};
  std::vector<float> cpuAudio;
  std::string lastError;
  std::vector<std::shared_ptr<VisualizationSurface>> pool;

  bool Fail(std::string message) {
    lastError = std::move(message);
    return false;
  }

  bool EnsureShaders() {
    if (pixelShader) return true;
    if (!device || device->Device() == nullptr) {
      return Fail("The graphics device is unavailable. Restart the editor and try again.");
    }
    soft::Device& d = *device->Device();
    soft::Hresult result = d.CreateDeferredContext(&deferred);
    if (soft::Succeeded(result))
      result = d.CreateVertexShader(VisualizationVertexBlob(), &vertexShader);
    if (soft::Succeeded(result))
      result = d.CreatePixelShader(VisualizationPixelBlob(), &pixelShader);
    if (soft::Succeeded(result)) {
      result = d.CreateBuffer(
          {sizeof(VisualizationConstants), soft::Usage::Default, soft::kBindConstantBuffer, 0, 0},
          nullptr, &constants);
    }
    if (soft::Succeeded(result)) {
      soft::TextureDesc desc;
      desc.width = kAudioDataWidth;
      desc.height = kAudioDataHeight;
      desc.format = soft::Format::R32G32B32A32Float;
      desc.bindFlags = soft::kBindShaderResource;
      result = d.CreateTexture(desc, nullptr, &audioData);
    }
    if (soft::Succeeded(result))
      result = d.CreateShaderResourceView(audioData, nullptr, &audioView);
    if (soft::Succeeded(result)) {
      soft::RasterizerDesc desc;
      desc.cullBack = false;
      result = d.CreateRasterizerState(desc, &rasterizer);
    }
    if (soft::Failed(result)) {
      pixelShader.reset();
      return Fail("Music visualization shaders could not initialize" +
                  crl::ui::DeviceErrorSuffix(result) + " Restart the editor and try again.");
    }
    return true;
  }

  std::shared_ptr<VisualizationSurface> TakeSurface(std::int32_t width, std::int32_t height) {
    for (const auto& surface : pool) {
      if (surface.use_count() == 1 && surface->width == width && surface->height == height) {
        device->WaitForUiFence(crl::ui::GraphicsDevice::UiReleaseValue());
        return surface;
      }
    }
    std::erase_if(
        pool, [](const std::shared_ptr<VisualizationSurface>& s) { return s.use_count() == 1; });
    std::uint64_t bytes =
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
    for (const auto& surface : pool) {
      bytes += static_cast<std::uint64_t>(surface->width) *
               static_cast<std::uint64_t>(surface->height) * 4;
    }
    if (pool.size() >= kPoolSurfaces || bytes > kPoolBytes) {
      Fail(
          "Music visualization render targets are busy. Try again after the current render "
          "finishes.");
      return nullptr;
    }
    soft::Device& d = *device->Device();
    soft::TextureDesc desc;
    desc.width = static_cast<std::uint32_t>(width);
    desc.height = static_cast<std::uint32_t>(height);
    desc.format = soft::Format::B8G8R8A8Unorm;
    desc.bindFlags = soft::kBindShaderResource | soft::kBindRenderTarget;
    const bool shared = crl::ui::GraphicsDevice::SharedTexturesEnabled();
    if (shared) desc.miscFlags = soft::kMiscShared | soft::kMiscSharedNtHandle;
    auto surface = std::make_shared<VisualizationSurface>();
    soft::Hresult result = d.CreateTexture(desc, nullptr, &surface->texture);
    if (soft::Succeeded(result))
      result = d.CreateRenderTargetView(surface->texture, nullptr, &surface->rtv);
    soft::SharedHandle handle = 0;
    if (soft::Succeeded(result) && shared) result = d.CreateSharedHandle(surface->texture, &handle);
    if (soft::Failed(result)) {
      Fail("The GPU could not allocate a visualization render target" +
           crl::ui::DeviceErrorSuffix(result));
      return nullptr;
    }
    if (handle != 0) {
      crl::ui::SharedTextureRegistry::Instance().Register(surface->texture.get(), handle, width,
                                                          height, true);
    }
    surface->width = width;
    surface->height = height;
    pool.push_back(surface);
    return surface;
  }

  VisualizationResult Render(const VisualizationFrame& frame, std::int32_t width,
                             std::int32_t height) {
    lastError.clear();
    VisualizationResult failed;
    if (width < 1 || height < 1 || width > 8192 || height > 8192 ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4 > kPoolBytes) {
      Fail("The visualization frame exceeds the 256 MB render target limit.");
      return failed;
    }
    if (!EnsureShaders()) return failed;
    cpuConstants = PackVisualizationConstants(frame, width, height);
    PackVisualizationAudioData(frame, cpuAudio);
    crl::ui::GraphicsDeviceLock lock(*device);
    const std::shared_ptr<VisualizationSurface> surface = TakeSurface(width, height);
    if (!surface) return failed;
    deferred->UpdateSubresource(constants, 0, &cpuConstants, sizeof cpuConstants,
                                sizeof cpuConstants);
    deferred->UpdateSubresource(audioData, 0, cpuAudio.data(), kAudioDataWidth * 16, 0);
    deferred->OMSetRenderTarget(surface->rtv);
    deferred->OMSetBlendState(nullptr);
    deferred->OMSetDepthStencilState(nullptr);
    deferred->RSSetViewport(
        {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f});
    deferred->RSSetState(rasterizer);
    deferred->IASetPrimitiveTopology(soft::Topology::TriangleList);
    deferred->VSSetShader(vertexShader);
    deferred->PSSetShader(pixelShader);
    deferred->PSSetConstantBuffer(0, constants);
    deferred->PSSetShaderResource(0, audioView);
    deferred->Draw(6, 0);
    deferred->PSSetShaderResource(0, nullptr);
    deferred->OMSetRenderTarget(nullptr);
    std::shared_ptr<soft::CommandList> list;
    if (soft::Failed(deferred->FinishCommandList(false, &list)) || !list) {
      Fail("The GPU could not record the visualization frame.");
      return failed;
    }
    device->Context()->ExecuteCommandList(list, true);
    const std::uint64_t signalled = device->SignalFence();
    if (signalled == 0) {
      device->Context()->Flush();
    } else {
      crl::ui::SharedTextureRegistry::Instance().SetFence(surface->texture.get(),
                                                          device->EnsureSharedFence(), signalled);
    }
    VisualizationResult result;
    result.texture = surface->texture.get();
    result.surface = surface;
    result.width = width;
    result.height = height;
    result.ok = true;
    return result;
  }
};

VisualizationPlatePainter::VisualizationPlatePainter() : impl_(std::make_unique<Impl>()) {}
VisualizationPlatePainter::~VisualizationPlatePainter() = default;

void VisualizationPlatePainter::SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device) {
  if (device == impl_->device) return;
  impl_ = std::make_unique<Impl>();
  impl_->device = std::move(device);
}

VisualizationResult VisualizationPlatePainter::Render(const VisualizationFrame& frame,
                                                      std::int32_t width, std::int32_t height) {
  return impl_->Render(frame, width, height);
}

void VisualizationPlatePainter::RenderToPixels(const VisualizationFrame& frame,
                                               std::uint8_t* destination, std::int32_t width,
                                               std::int32_t height) {
  if (destination == nullptr || width < 1 || height < 1) return;
  if (!impl_->device) SetGraphicsDevice(crl::ui::GraphicsDevice::Create(true, true, 0));
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  const VisualizationResult result = Render(frame, width, height);
  std::vector<std::uint8_t> pixels;
  if (result.ok && impl_->device &&
      impl_->device->ReadBackBgra(result.surface->texture, width, height, pixels) &&
      pixels.size() == bytes) {
    std::memcpy(destination, pixels.data(), bytes);
    return;
  }
  std::memset(destination, 0, bytes);
}

const std::string& VisualizationPlatePainter::LastError() const {
  return impl_->lastError;
}
std::size_t VisualizationPlatePainter::PoolSize() const {
  return impl_->pool.size();
}

}  // namespace rhv::gfx
