#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/queue/program_frame_renderer.h"
#include "engine/render/plan_renderer.h"

namespace crl::ui {
class GraphicsDeviceFrameCopier;
}

namespace rhv::engine {

// The renderer a program frame queue's worker uses: plans built from the request's snapshot,
// drawn through the plan renderer on the queue's device with the worker's own compositor and
// decoder states.
class ProgramPlanRenderer final : public ProgramFrameRenderer {
 public:
  // `clock` gives microseconds of a monotonic clock; the steady clock when empty.
  explicit ProgramPlanRenderer(std::function<std::uint64_t()> clock = {});
  ~ProgramPlanRenderer() override;

  std::optional<ProgramPlanBuild> BuildPlan(const rhv::project::Project& snapshot,
                                            std::uint64_t sequenceId, std::int64_t time,
                                            const ProgramFrameOptions& options,
                                            rhv::media::AudioAnalysisStore* assets) override;
  void SwitchDevice(const std::shared_ptr<crl::ui::GraphicsDevice>& device) override;
  ProgramFrameAnswer Draw(const ProgramFrameDraw& draw) override;
  rhv::gfx::VideoCompositor* MainCompositor() override;
  void AdoptPrefetched(const ProgramFramePlan& plan, PlaybackPrefetch& prefetch) override;
  std::vector<PrefetchDecoderHint> DecoderHints(std::int64_t time) const override;

  // The factory a queue's setup takes.
  static std::unique_ptr<ProgramFrameRenderer> Make();
  // The look-ahead pass the playback queue's setup takes.
  static PrefetchPass MakePrefetchPass();

 private:
  std::unique_ptr<rhv::gfx::VideoCompositor> compositor_;
  std::unique_ptr<rhv::gfx::VideoCompositor> effectCompositor_;
  std::unique_ptr<rhv::gfx::VisualizationPlatePainter> painter_;
  std::unique_ptr<rhv::gfx::TitleRasterizer> titles_;
  std::unique_ptr<rhv::gfx::GraphicRenderer> graphics_;
  std::unique_ptr<rhv::gfx::SmartTransitionRuntime> transitions_;
  std::shared_ptr<crl::ui::GraphicsDevice> device_;
  std::unique_ptr<crl::ui::GraphicsDeviceFrameCopier> copier_;
  PlanRendererContext context_;
};

}  // namespace rhv::engine
