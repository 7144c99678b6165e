#include "gpu/transitions/smart_transition_runtime.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "gpu/device/device_error_text.h"
#include "gpu/transitions/transition_shaders.h"

namespace rhv::gfx {
namespace {

namespace soft = crl::gpu::soft;

constexpr std::size_t kConstantBuffers = 8;
constexpr std::uint32_t kAcceptedFlags = 0x80u | 0x100u;

soft::Format FormatOfKind(std::int32_t kind) {
  if (kind == 1) return soft::Format::R8G8B8A8Unorm;
  if (kind == 2) return soft::Format::R8Unorm;
  return soft::Format::R16G16B16A16Float;
}

bool SampleableInput(soft::Format format) {
  return format == soft::Format::R16G16B16A16Float || format == soft::Format::R10G10B10A2Unorm ||
         format == soft::Format::B8G8R8A8Unorm;
}

struct FrameSlot {
  TransitionSlotCache::Key key;
  std::vector<TransitionSurface> intermediates;
  std::vector<std::shared_ptr<TransitionSurface>> outputs;
};

struct ShaderEntry {
  std::string packageId;
  std::int32_t shaderIndex = 0;
  std::uint32_t flags = 0;
  std::int32_t blendMode = 0;
  std::shared_ptr<soft::PixelShader> shader;
  std::shared_ptr<soft::BlendState> blend;
  std::shared_ptr<soft::DepthStencilState> depthStencil;
};

// The outcome of planning and recording one request.
struct CompiledTransitionFrame {
  const BuiltinTransition* package = nullptr;
  TransitionPlan plan;
  std::vector<TransitionPass> passes;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint64_t memoryEstimate = 0;
  std::uint32_t flags = 0;
  std::size_t slot = 0;
  std::vector<std::size_t> evicted;
};

}  // namespace

struct SmartTransitionRuntime::Impl {
  std::shared_ptr<crl::ui::GraphicsDevice> graphicsDevice;
  TransitionSlotCache slotCache;
  std::array<FrameSlot, TransitionSlotCache::kSlots> slots;
  std::shared_ptr<soft::DeviceContext> deferred;
  std::shared_ptr<soft::VertexShader> vertexShader;
  std::shared_ptr<soft::SamplerState> linearSampler;
  std::shared_ptr<soft::SamplerState> pointSampler;
  std::shared_ptr<soft::RasterizerState> rasterizer;
  std::shared_ptr<soft::DepthStencilState> depthOff;
  std::shared_ptr<soft::BlendState> opaque;
  std::shared_ptr<soft::BlendState> premultipliedOver;
  std::shared_ptr<soft::BlendState> additive;
  std::array<std::shared_ptr<soft::Resource>, kConstantBuffers> constants;
  std::vector<ShaderEntry> shaderCache;
  std::string lastError;
  bool initialised = false;
  Counters counters;

  soft::Device* Device() const { return graphicsDevice ? graphicsDevice->Device() : nullptr; }

  bool Fail(std::string message) {
    lastError = std::move(message);
    return false;
  }

  void ReleaseSlot(std::size_t index) {
    if (index >= slots.size()) return;
    slots[index] = {};
  }

  void ReleaseClaimed(std::size_t index) {
    ReleaseSlot(index);
    slotCache.ClearSlotEntry(index);
  }

  bool CreateSurface(std::int32_t width, std::int32_t height, soft::Format format,
                     TransitionSurface& surface) {
    soft::Device* device = Device();
    soft::TextureDesc desc;
    desc.width = static_cast<std::uint32_t>(std::max(width, 1));
    desc.height = static_cast<std::uint32_t>(std::max(height, 1));
    desc.format = format;
    desc.bindFlags = soft::kBindShaderResource | soft::kBindRenderTarget;
    TransitionSurface made;
    soft::Hresult result = device->CreateTexture(desc, nullptr, &made.texture);
    if (soft::Succeeded(result))
      result = device->CreateRenderTargetView(made.texture, nullptr, &made.rtv);
    if (soft::Succeeded(result))
      result = device->CreateShaderResourceView(made.texture, nullptr, &made.srv);
    if (soft::Failed(result)) {
      return Fail("The GPU could not allocate a Smart Transition surface" +
                  crl::ui::DeviceErrorSuffix(result));
    }
    made.width = width;
    made.height = height;
    made.format = format;
    surface = std::move(made);
    ++counters.surfacesCreated;
    return true;
  }

  bool EnsureDeviceObjects() {
    if (initialised) return true;
    if (!graphicsDevice)
      return Fail("The graphics device is unavailable. Restart the editor and try again.");
    soft::Device* device = Device();
    if (device == nullptr) return Fail("The graphics device has no software device.");
    soft::Hresult result = device->CreateDeferredContext(&deferred);
    if (soft::Succeeded(result))
      result = device->CreateVertexShader(TransitionFullScreenVertex(), &vertexShader);
    if (soft::Succeeded(result))
      result = device->CreateSamplerState(soft::SamplerDesc{}, &linearSampler);
    if (soft::Succeeded(result)) {
      soft::SamplerDesc point;
      point.minMag = soft::Filter::Point;
      point.mip = soft::Filter::Point;
      result = device->CreateSamplerState(point, &pointSampler);
    }
    if (soft::Succeeded(result)) {
      soft::RasterizerDesc desc;
      desc.cullBack = false;
      result = device->CreateRasterizerState(desc, &rasterizer);
    }
    if (soft::Succeeded(result)) {
      soft::DepthStencilDesc desc;
      desc.depthEnable = false;
      desc.depthWrite = false;
      result = device->CreateDepthStencilState(desc, &depthOff);
    }
    if (soft::Succeeded(result)) result = device->CreateBlendState(soft::BlendDesc{}, &opaque);
    if (soft::Succeeded(result))
      result = device->CreateBlendState(soft::PremultipliedOverBlend(), &premultipliedOver);
    if (soft::Succeeded(result))
      result = device->CreateBlendState(soft::PremultipliedAddBlend(), &additive);
    for (auto& buffer : constants) {
      if (soft::Failed(result)) break;
      result = device->CreateBuffer({512, soft::Usage::Default, soft::kBindConstantBuffer, 0, 0},
                                    nullptr, &buffer);
    }
    if (soft::Failed(result)) {
      deferred.reset();
      vertexShader.reset();
      return Fail("The Smart Transition renderer could not initialize" +
                  crl::ui::DeviceErrorSuffix(result));
    }
    initialised = true;
    ++counters.deviceObjectSetUps;
    return true;
  }

  std::int32_t FindOrCreateShader(const std::string& packageId, std::int32_t shaderIndex,
                                  std::uint32_t flags, std::int32_t blendMode) {
    for (std::size_t i = 0; i < shaderCache.size(); ++i) {
      const ShaderEntry& e = shaderCache[i];
      if (e.packageId == packageId && e.shaderIndex == shaderIndex && e.flags == flags &&
          e.blendMode == blendMode) {
        return static_cast<std::int32_t>(i);
      }
    }
    const CompiledTransitionShader* row = nullptr;
    for (const CompiledTransitionShader& candidate : CompiledTransitionShaders()) {
      if (candidate.shaderIndex == shaderIndex && candidate.packageId == packageId) {
        row = &candidate;
        break;
      }
    }
    if (row == nullptr) {
      Fail("This build has no compiled shader for the transition package " + packageId + " pass " +
           std::to_string(shaderIndex) + ". Run RHV/tools/compile_transition_shaders.");
      return -1;
    }
    ShaderEntry entry;
    const soft::Hresult result = Device()->CreatePixelShader(row->blob, &entry.shader);
    if (soft::Failed(result)) {
      Fail("A Smart Transition shader could not be created" + crl::ui::DeviceErrorSuffix(result));
      return -1;
    }
    entry.packageId = packageId;
    entry.shaderIndex = shaderIndex;
    entry.flags = flags;
    entry.blendMode = blendMode;
    entry.blend = blendMode == 1 ? premultipliedOver : blendMode == 2 ? additive : opaque;
    entry.depthStencil = depthOff;
    shaderCache.push_back(std::move(entry));
    ++counters.shadersCreated;
    return static_cast<std::int32_t>(shaderCache.size() - 1);
  }

  bool PrepareTransitionFrame(const SmartTransitionRequest& request,
                              CompiledTransitionFrame& frame) {
    if (request.package == nullptr) return Fail("A Smart Transition was rendered with no package.");
    if (request.width <= 0 || request.height <= 0)
      return Fail("A Smart Transition was rendered at no size.");
    const BuiltinTransition& package = *request.package;
    const SmartTransitionProgram* program = FindTransitionProgram(package.id);
    if (program == nullptr)
      return Fail("This build has no program for the transition package " + package.id + ".");
    const auto supplied = [&](std::uint32_t role, std::uint32_t kind, double time) {
      for (const SmartTransitionInputFrame& input : request.inputFrames) {
        if (input.role == role && input.timeKind == kind && input.time == time) return true;
      }
      return false;
    };
    TransitionProgramContext context;
    context.package = &package;
    context.parameterValues = request.parameterValues;
    context.transition = request.transition;
    context.tick = request.tick;
    context.progress = request.progress;
    context.seed = request.seed;
    context.width = request.width;
    context.height = request.height;
    context.hasOutgoing = supplied(0, 0, 0.0);
    context.hasIncoming = supplied(1, 0, 0.0);
    frame.plan = TransitionPlan{};
    program->Plan(context, frame.plan);
    if (!ValidatePlan(package, frame.plan, request.width, request.height, &lastError)) return false;
    for (const TransitionInputRef& ref : frame.plan.inputs) {
      if (!supplied(ref.role, ref.timeKind, ref.time)) {
        return Fail("Package " + package.id + " planned a frame the caller did not supply.");
      }
    }
    for (const SmartTransitionInputFrame& input : request.inputFrames) {
      if (input.colorCode != 3 || input.secondColorCode != 0 || !input.premultiplied) {
        return Fail(
            "A Smart Transition was handed a picture that is not premultiplied linear BT.709. The "
            "excursion does "
            "not convert its inputs.");
      }
    }
    TransitionPassRecorder recorder;
    recorder.package = &package;
    recorder.plan = &frame.plan;
    context.plan = &frame.plan;
    program->Record(context, recorder);
    if (!FinishRecording(recorder)) return Fail(recorder.error);
    frame.package = &package;
    frame.passes = std::move(recorder.passes);
    frame.width = request.width;
    frame.height = request.height;
    frame.flags = package.features;
    frame.memoryEstimate =
        EstimatePlanBytes(frame.plan, request.width, request.height) +
        static_cast<std::uint64_t>(request.width) * static_cast<std::uint64_t>(request.height) * 8;
    const TransitionSlotCache::Claim claim = slotCache.ClaimFrameSlot(
        {package.id, request.width, request.height, package.features}, frame.memoryEstimate);
    frame.slot = claim.index;
    frame.evicted = claim.evicted;
    return true;
  }

  enum class Prepared { Ok, InUse, Failed };

  Prepared PrepareSlotSurfaces(FrameSlot& slot, const CompiledTransitionFrame& frame,
                               std::shared_ptr<TransitionSurface>& output) {
    slot.key = {frame.package->id, frame.width, frame.height, frame.flags};
    slot.intermediates.resize(frame.plan.surfaces.size());
    for (std::size_t i = 0; i < frame.plan.surfaces.size(); ++i) {
      const TransitionSurfaceDecl& decl = frame.plan.surfaces[i];
      const soft::Format format = FormatOfKind(decl.formatKind);
      TransitionSurface& surface = slot.intermediates[i];
      if (surface.texture && surface.width == decl.width && surface.height == decl.height &&
          surface.format == format) {
        continue;
      }
      if (!CreateSurface(decl.width, decl.height, format, surface)) return Prepared::Failed;
    }
    for (const auto& candidate : slot.outputs) {
      if (candidate.use_count() == 1 && candidate->texture && candidate->width == frame.width &&
          candidate->height == frame.height &&
          candidate->format == soft::Format::R16G16B16A16Float) {
        output = candidate;
        return Prepared::Ok;
      }
    }
    std::erase_if(slot.outputs, [&](const std::shared_ptr<TransitionSurface>& candidate) {
      return candidate.use_count() == 1 &&
             (!candidate->texture || candidate->width != frame.width ||
              candidate->height != frame.height ||
              candidate->format != soft::Format::R16G16B16A16Float);
    });
    if (slot.outputs.size() >= 2) {
      Fail(
          "The previous Smart Transition frames are still in use. Try again after the current "
          "composite finishes.");
      return Prepared::InUse;
    }
    auto made = std::make_shared<TransitionSurface>();
    if (!CreateSurface(frame.width, frame.height, soft::Format::R16G16B16A16Float, *made))
      return Prepared::Failed;
    slot.outputs.push_back(made);
    output = std::move(made);
    return Prepared::Ok;
  }

  SmartTransitionResult Render(const SmartTransitionRequest& request) {
    lastError.clear();
    SmartTransitionResult failed;
    CompiledTransitionFrame frame;
    if (!PrepareTransitionFrame(request, frame)) return failed;
    const std::string& id = frame.package->id;
    const std::uint32_t unsupported = frame.flags & ~kAcceptedFlags;
    if (unsupported != 0) {
      ReleaseClaimed(frame.slot);
      Fail("The transition package " + id +
           " declares a capability this renderer does not provide yet (capability bits " +
           std::to_string(unsupported) +
           "). The 3D substrate and the generators are phase T3 onward.");
      return failed;
    }
    if (frame.plan.depth || frame.plan.shadowMapSize > 0 || frame.plan.geometry != 0 ||
        frame.plan.supersampleFactor != 1) {
      ReleaseClaimed(frame.slot);
      Fail("The transition package " + id +
           " planned depth, geometry, a shadow map, or supersampling, none of which this renderer "
           "provides yet.");
      return failed;
    }
    if (!EnsureDeviceObjects()) {
      ReleaseClaimed(frame.slot);
      return failed;
    }
    for (const std::size_t index : frame.evicted)
      ReleaseSlot(index);
    std::shared_ptr<TransitionSurface> output;
    FrameSlot& slot = slots[frame.slot];
    const Prepared prepared = PrepareSlotSurfaces(slot, frame, output);
    if (prepared == Prepared::InUse) {
      // Both outputs are still shown: the slot stays as it is, so that the next render reuses the
      // output the program renderer drops first.
      return failed;
    }
    if (prepared == Prepared::Failed) {
      ReleaseClaimed(frame.slot);
      return failed;
    }
    std::array<std::shared_ptr<soft::ShaderResourceView>, 4> inputs;
    for (const TransitionInputRef& ref : frame.plan.inputs) {
      const SmartTransitionInputFrame* supplied = nullptr;
      for (const SmartTransitionInputFrame& input : request.inputFrames) {
        if (input.role == ref.role && input.timeKind == ref.timeKind && input.time == ref.time) {
          supplied = &input;
          break;
        }
      }
      if (supplied == nullptr || supplied->texture == nullptr) {
        ReleaseClaimed(frame.slot);
        Fail("A Smart Transition input frame has no texture.");
        return failed;
      }
      if (!SampleableInput(supplied->texture->Desc().format)) {
        ReleaseClaimed(frame.slot);
        Fail(
            "A Smart Transition was handed a picture in a format the excursion cannot sample. It "
            "takes the "
            "compositor's own output formats and does not convert its inputs.");
        return failed;
      }
      std::shared_ptr<soft::ShaderResourceView> view;
      const soft::Hresult result =
          Device()->CreateShaderResourceView(supplied->texture->shared_from_this(), nullptr, &view);
      if (soft::Failed(result)) {
        ReleaseClaimed(frame.slot);
        Fail("A Smart Transition input could not be bound" + crl::ui::DeviceErrorSuffix(result));
        return failed;
      }
      inputs[InputRegister(ref)] = std::move(view);
    }
    std::vector<std::int32_t> shaders;
    for (const TransitionPass& pass : frame.passes) {
      const std::int32_t entry =
          FindOrCreateShader(id, pass.shaderIndex, frame.flags, pass.blendMode);
      if (entry < 0) {
        ReleaseClaimed(frame.slot);
        return failed;
      }
      shaders.push_back(entry);
    }
    RecordPasses(frame, slot, *output, inputs, shaders);
    std::shared_ptr<soft::CommandList> list;
    const soft::Hresult finished = deferred->FinishCommandList(false, &list);
    if (soft::Failed(finished) || !list) {
      ReleaseClaimed(frame.slot);
      Fail("The GPU could not record the Smart Transition frame" +
           crl::ui::DeviceErrorSuffix(finished));
      return failed;
    }
    graphicsDevice->Lock();
    graphicsDevice->Context()->ExecuteCommandList(list, true);
    graphicsDevice->Unlock();
    SmartTransitionResult result;
    result.texture = output->texture.get();
    result.surface = output.get();
    result.keepAlive = output;
    result.width = request.width;
    result.height = request.height;
    result.description = {1, 2, 4, 2};
    result.bitDepth = 16;
    result.ok = true;
    return result;
  }

  void RecordPasses(const CompiledTransitionFrame& frame, FrameSlot& slot,
                    TransitionSurface& output,
                    const std::array<std::shared_ptr<soft::ShaderResourceView>, 4>& inputs,
                    const std::vector<std::int32_t>& shaders) {
    std::array<bool, 7> cleared{};
    counters.lastClears = {};
    counters.lastPasses = 0;
    for (std::size_t i = 0; i < frame.passes.size(); ++i) {
      const TransitionPass& pass = frame.passes[i];
      const ShaderEntry& entry = shaderCache[static_cast<std::size_t>(shaders[i])];
      const std::size_t flag = pass.target == -1 ? 6 : static_cast<std::size_t>(pass.target);
      TransitionSurface& target =
          pass.target == -1 ? output : slot.intermediates[static_cast<std::size_t>(pass.target)];
      if (!cleared[flag]) {
        deferred->ClearRenderTargetView(target.rtv, soft::Float4{});
        cleared[flag] = true;
        ++counters.lastClears[flag];
      }
      deferred->OMSetRenderTarget(target.rtv);
      deferred->OMSetBlendState(entry.blend);
      deferred->OMSetDepthStencilState(entry.depthStencil);
      deferred->RSSetViewport({0.0f, 0.0f, static_cast<float>(target.width),
                               static_cast<float>(target.height), 0.0f, 1.0f});
      deferred->RSSetState(rasterizer);
      deferred->IASetPrimitiveTopology(soft::Topology::TriangleList);
      deferred->VSSetShader(vertexShader);
      deferred->PSSetShader(entry.shader);
      const std::size_t bufferIndex = i % kConstantBuffers;
      deferred->UpdateSubresource(constants[bufferIndex], 0, pass.constants.data(), 512, 512);
      deferred->PSSetConstantBuffer(0, constants[bufferIndex]);
      deferred->PSSetSampler(0, linearSampler);
      deferred->PSSetSampler(1, pointSampler);
      std::array<std::shared_ptr<soft::ShaderResourceView>, 10> views;
      for (const TransitionPassBinding& binding : pass.bindings) {
        if (binding.kind == 0) {
          const auto s = static_cast<std::size_t>(binding.surface);
          if (s < slot.intermediates.size())
            views[kTransitionSurfaceSlot0 + s] = slot.intermediates[s].srv;
        } else {
          views[InputRegister(binding.input)] = inputs[InputRegister(binding.input)];
        }
      }
      for (std::size_t slotIndex = 0; slotIndex < views.size(); ++slotIndex) {
        deferred->PSSetShaderResource(slotIndex, views[slotIndex]);
      }
      deferred->Draw(3, 0);
      ++counters.lastPasses;
      for (std::size_t slotIndex = 0; slotIndex < views.size(); ++slotIndex)
        deferred->PSSetShaderResource(slotIndex, nullptr);
      deferred->OMSetRenderTarget(nullptr);
    }
  }
};

SmartTransitionRuntime::SmartTransitionRuntime() : impl(std::make_unique<Impl>()) {}
SmartTransitionRuntime::~SmartTransitionRuntime() = default;
const std::shared_ptr<crl::ui::GraphicsDevice>& SmartTransitionRuntime::GraphicsDevice() const {
  return impl->graphicsDevice;
}
const SmartTransitionRuntime::Counters& SmartTransitionRuntime::GetCounters() const {
  return impl->counters;
}
const TransitionSlotCache& SmartTransitionRuntime::SlotCache() const {
  return impl->slotCache;
}
std::size_t SmartTransitionRuntime::ShaderCacheSize() const {
  return impl->shaderCache.size();
}
std::size_t SmartTransitionRuntime::SlotOutputCount(std::size_t slot) const {
  return slot < impl->slots.size() ? impl->slots[slot].outputs.size() : 0;
}

std::unique_ptr<SmartTransitionRuntime> CreateSmartTransitionRuntime() {
  return std::make_unique<SmartTransitionRuntime>();
}

void SetGraphicsDevice(std::unique_ptr<SmartTransitionRuntime>& runtime,
                       std::shared_ptr<crl::ui::GraphicsDevice> device) {
  if (runtime && runtime->impl->graphicsDevice == device) return;
  auto fresh = CreateSmartTransitionRuntime();
  fresh->impl->graphicsDevice = std::move(device);
  runtime = std::move(fresh);
}

SmartTransitionResult RenderSmartTransition(SmartTransitionRuntime& runtime,
                                            const SmartTransitionRequest& request) {
  return runtime.impl->Render(request);
}

const std::string& LastError(const SmartTransitionRuntime& runtime) {
  return runtime.impl->lastError;
}

void RetireIdleSlots(SmartTransitionRuntime& runtime) {
  for (const std::size_t index : runtime.impl->slotCache.Retire())
    runtime.impl->ReleaseSlot(index);
}

}  // namespace rhv::gfx
