#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/features/feature_track.h"
#include "platform/colors/color.h"
#include "platform/colors/cube_lut.h"
#include "platform/time/rational.h"
#include "project/animation/crop.h"
#include "project/animation/motion.h"
#include "project/clips/clip.h"
#include "project/clips/media_item.h"
#include "project/records/caption_word_timing.h"
#include "project/records/effect.h"
#include "project/records/graphic_definition.h"
#include "project/titles/title_animation.h"
#include "project/titles/title_text.h"

// A frame plan: everything one frame of a sequence shows at one time, as plain values. Plans
// never point into the project document, so they cross threads and outlive document changes;
// nested plans and smart-transition plans are shared, and whoever changes one in place first
// gives the layer a private copy.
namespace rhv::engine {

enum class CompositionClass : std::int32_t {
  AsDecoded = 0,   // one media layer shown as it was decoded
  Processed = 1,   // one media layer that needs processing
  General = 2,     // general compositing
};

// How the compositor draws a layer within a transition: 0 plain, 1 and 2 the wipes, 3 to 42 the
// catalogue transitions (transition type - 12), then the 3D and kinetic sides.
enum class LayerTransitionMode : std::int32_t {
  Plain = 0,
  WipeLeft = 1,
  WipeRight = 2,
  FirstCatalogue = 3,
  LastCatalogue = 42,
  BoxTurnOutgoing = 43,
  BoxTurnIncoming = 44,
  SphereRevealIncoming = 45,
  CardFlipOutgoing = 46,
  CardFlipIncoming = 47,
  KineticOutgoing = 48,
  KineticIncoming = 49,
};

enum class LayerCompositeKind : std::int32_t {
  Media = 0,  // also fills, colour mattes, visualizations and smart transitions
  Generated = 1,
  Adjustment = 2,
  NestedPlan = 3,
};

enum class MediaSlateKind : std::int32_t {
  MediaOffline = 0,
  MediaMissing = 1,
  NoVideoStream = 2,
  MediaDecodeError = 3,
  SequenceUnavailable = 4,
  GraphicUnavailable = 5,
};

// Where a layer's source surface lands in the output: the anchor (source pixels) goes to the
// position (output pixels), scaled and then rotated about it.
struct LayerPlacement {
  float positionX = 0.0f;
  float positionY = 0.0f;
  float anchorX = 0.0f;
  float anchorY = 0.0f;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float rotationDegrees = 0.0f;

  friend bool operator==(const LayerPlacement&, const LayerPlacement&) = default;
};

// What a layer shows instead of media that cannot be shown; also one entry of the renderer's
// list of drawing issues.
struct MediaSlate {
  MediaSlateKind kind = MediaSlateKind::MediaDecodeError;
  std::uint64_t sequenceId = 0;
  std::uint64_t clipId = 0;
  std::uint64_t mediaId = 0;  // the media item's id, else the clip's source id
  std::int64_t time = 0;
  std::int64_t clipStart = 0;
  std::int64_t clipEnd = 0;
  std::u16string name;
  std::u16string path;
  std::u16string heading;
  std::u16string hint;
  std::string detail;

  friend bool operator==(const MediaSlate&, const MediaSlate&) = default;
};

// One caption that a Captions effect burns onto its clip's layer.
struct CaptionOverlay {
  std::uint64_t effectId = 0;
  std::optional<rhv::project::TitleText> text;
  std::int64_t time = 0;
  std::int64_t cueStart = 0;
  std::int64_t cueDuration = 0;
  std::int32_t frameWidth = 0;
  std::int32_t frameHeight = 0;
  double opacityPercent = 100.0;
  std::optional<rhv::project::CaptionWordTiming> words;
};

// Media bound to one media slot of a graphic.
struct GraphicSlotSource {
  std::string slot;
  rhv::project::MediaItem media;
  std::int64_t sourceTime = 0;
  std::uint8_t missing = 0;  // absent, offline or without a video stream
};

struct ProgramSmartTransitionPlan;
struct ProgramFramePlan;

// One layer of a plan, drawn over the layers before it.
struct ProgramLayer {
  rhv::project::MediaItem media;
  rhv::project::Clip clip;
  std::int64_t sourceTime = 0;
  float transitionOpacity = 1.0f;
  LayerTransitionMode transitionMode = LayerTransitionMode::Plain;
  float transitionProgress = 1.0f;
  std::int32_t kineticVariant = 0;  // transition type - 9
  float amount = 0.0f;
  float direction = 0.0f;  // radians
  float motionBlur = 0.0f;
  std::uint8_t isFill = 0;
  crl::Color color{0.0f, 0.0f, 0.0f, 1.0f};
  std::uint8_t isColorMatte = 0;
  std::uint8_t isTitle = 0;
  std::uint8_t isGraphic = 0;
  std::uint8_t isBackdrop = 0;
  std::uint8_t isParticle = 0;
  std::uint8_t isVisualization = 0;
  std::shared_ptr<const crl::audio::FeatureTrack> audioAnalysis;  // for visualizations
  double beatsPerMinute = 0.0;
  double beatConfidence = 0.0;
  std::vector<double> beatSeconds;
  std::uint8_t audioAnalysisPending = 0;
  std::uint8_t isAdjustment = 0;
  std::optional<MediaSlate> slate;
  std::optional<rhv::project::CaptionWordTiming> captionWords;
  std::vector<CaptionOverlay> captionOverlays;
  std::shared_ptr<ProgramFramePlan> nestedPlan;
  std::shared_ptr<ProgramSmartTransitionPlan> smartTransition;
  LayerCompositeKind compositeKind = LayerCompositeKind::Media;
  // Layers taken over from a nested sequence: the nested clip in the outer sequence, the nested
  // frame's placement composed over every level, and what of the nested clip is still to apply.
  std::uint64_t nestedOwnerClipId = 0;
  LayerPlacement nestedPlacement;
  rhv::project::Motion nestedMotion;
  rhv::project::Crop nestedCrop;
  float inheritedOpacity = 1.0f;
  std::int32_t nestedCanvasWidth = 0;
  std::int32_t nestedCanvasHeight = 0;
  std::int64_t nestedClipTime = 0;
  std::uint8_t nestedMotionIsIdentity = 1;
  LayerTransitionMode nestedTransitionMode = LayerTransitionMode::Plain;
  float nestedTransitionProgress = 1.0f;
  std::uint8_t honourMatteView = 0;
  std::uint64_t omittedEffectId = 0;
  std::vector<GraphicSlotSource> graphicSlotSources;
};

// What a layer shows, by the first flag that applies, as automation reports it ("kind").
const char* LayerKindName(const ProgramLayer& layer);

struct ToneMapping {
  std::int32_t method = 0;  // 0 off, 1 and 2 the compositor's two methods
  float exposure = 0.0f;    // stops, -10 to 10
  float highlightSaturation = 0.0f;  // percent
  float knee = 0.0f;                 // percent
};

struct SdrConform {
  float brightness = 0.0f;  // percent, -100 to 100
  float contrast = 0.0f;    // percent, -100 to 100
  float softKnee = 0.0f;    // percent, 0 to 100
};

struct ProgramFramePlan {
  std::uint64_t sequenceId = 0;
  std::int64_t time = 0;
  std::uint64_t revision = 0;
  std::int32_t canvasWidth = 0;
  std::int32_t canvasHeight = 0;
  std::int32_t outputWidth = 0;
  std::int32_t outputHeight = 0;
  std::int32_t outputRotationDegrees = 0;
  std::uint8_t isSubPlan = 0;
  std::shared_ptr<const std::vector<rhv::project::GraphicDefinition>> graphicDefinitions;
  std::uint8_t outputTransferCode = 2;   // 4 for intermediates
  std::uint8_t outputPrimariesCode = 2;
  std::uint8_t blendSpace = 0;  // 1 gamma, else linear
  std::int32_t bitsPerComponent = 8;
  crl::Rational frameRate{24, 1};
  std::uint8_t frameBlending = 0;
  std::uint8_t compositorSwitch = 0;
  std::vector<ProgramLayer> layers;  // bottom first
  CompositionClass compositionClass = CompositionClass::General;
  // The output treatment, applied to the composite of the layers below outputStageLayerIndex;
  // the layers from that index on are drawn over the treated picture.
  ToneMapping toneMapping;
  std::uint8_t toneMappingEnabled = 0;
  std::optional<rhv::project::Effect> outputLook;
  std::shared_ptr<const crl::color::CubeLut> outputLut;
  SdrConform sdrConform;
  std::uint8_t sdrConformEnabled = 0;
  std::int64_t outputStageLayerIndex = 0;
  std::optional<rhv::project::Effect> effectPreview;
  std::vector<std::uint64_t> effectPreviewClipIds;
  std::optional<rhv::project::TitleAnimation> titleAnimationPreview;
  std::uint64_t titleAnimationPreviewClipId = 0;

  // Whether any part of the output treatment is switched on.
  bool HasOutputTreatment() const {
    return toneMappingEnabled != 0 || outputLook.has_value() || outputLut != nullptr ||
           sdrConformEnabled != 0;
  }
};

struct SmartTransitionFrameRequest {
  std::int32_t side = 0;  // 0 outgoing, 1 incoming
  std::int32_t kind = 1;  // 0 none, 1 the side's default frame, 2 the frame at a phase
  double phase = 0.0;     // 0..1 along the transition
};

// Opacity, mode and progress of one side when the transition is drawn as plain layers.
struct TransitionSideOverride {
  std::uint8_t present = 0;
  float opacity = 1.0f;
  LayerTransitionMode mode = LayerTransitionMode::Plain;
  float progress = 1.0f;
};

// A smart transition drawn as one layer: its two sides rendered alone, and the program's
// parameters. Always held shared.
struct ProgramSmartTransitionPlan {
  std::string packageId;
  std::int32_t packageVersion = 1;
  std::int64_t packageSeed = 0;
  float progress = 0.0f;
  std::int64_t time = 0;
  std::vector<float> parameters;
  std::shared_ptr<ProgramFramePlan> outgoingPlan;
  std::shared_ptr<ProgramFramePlan> incomingPlan;
  std::shared_ptr<ProgramFramePlan> extraOutgoingPlan;
  std::shared_ptr<ProgramFramePlan> extraIncomingPlan;
  std::int64_t extraOutgoingTime = 0;
  std::int64_t extraIncomingTime = 0;
  SmartTransitionFrameRequest outgoingRequest{0, 1, 0.0};
  SmartTransitionFrameRequest incomingRequest{1, 1, 0.0};
  TransitionSideOverride outgoingOverride;
  TransitionSideOverride incomingOverride;
};

}  // namespace rhv::engine
