#include "project/file/effects/effect_encoding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

#include "catalog/effects/make_effect.h"
#include "catalog/gradients/gradient_json.h"
#include "project/file/name_tables.h"
#include "project/file/project_ids.h"
#include "project/file/titles/title_encoding.h"
#include "project/file/values/curve_encoding.h"
#include "project/file/values/read_failure.h"
#include "project/records/denoise_profile.h"

namespace rhv::project {
namespace {

using crl::platform::Json;
using crl::platform::JsonKind;

constexpr std::array<std::string_view, kEffectTypeCount> kEffectTypeKeys{
    // 0 to 18
    "transform", "gaussianBlur", "brightnessContrast", "colorBalance", "lumaKey", "chromaKey",
    "dropShadow", "sharpen", "stabilize", "slowShutter", "stepRate", "frameHold", "timecode", "vhs",
    "oldFilm", "filmBurn", "nightScope", "toyCamera", "look",
    // 19 to 30: stylize
    "celShade", "inkBleed", "paintDrip", "crtScanlines", "pixelGrid", "signalTear", "neonEdge",
    "plasmaBloom", "prismSpin", "thermalScan", "heatShimmer", "xRayPulse",
    // 31 to 38: texture
    "filmGrain", "dither", "halftone", "bokeh", "dustAndScratches", "lightLeak", "gradientWash",
    "softNoise",
    // 39 to 45
    "particleSystem", "musicVisualization", "border", "gain", "highPass", "lowPass", "compressor",
    // 46 to 69: backdrops
    "backdrop_drift", "backdrop_warp", "backdrop_liquid", "backdrop_aurora", "backdrop_caustics",
    "backdrop_nebula", "backdrop_smoke", "backdrop_ripples", "backdrop_grid_horizon",
    "backdrop_starfield", "backdrop_tunnel", "backdrop_bars", "backdrop_rotozoom",
    "backdrop_twister", "backdrop_truchet", "backdrop_halftone_wave", "backdrop_metaballs",
    "backdrop_escape", "backdrop_kaleidoscope", "backdrop_voronoi", "backdrop_flow",
    "backdrop_volume", "backdrop_corridor", "backdrop_refract",
    // 70 to 71
    "cutout", "denoise",
    // 72 to 77: backdrops
    "backdrop_field_recorder", "backdrop_long_range_scope", "backdrop_watchtower",
    "backdrop_neon_circuit", "backdrop_ink_notes", "backdrop_gilded_garden",
    // 78 to 83
    "follow", "lensAnamorphic", "lensSwirl", "lensMist", "lensOldGlass", "lensTiltShift",
    // 84 to 85: texture
    "paperTexture", "shadowPattern",
    // 86 to 92: backdrops
    "backdrop_lightwell", "backdrop_bulletin_layers", "backdrop_elastic_blocks",
    "backdrop_paper_hills", "backdrop_offset_print", "backdrop_signal_ledger",
    "backdrop_morning_linen",
    // 93 to 125
    "bloom", "posterize", "vignette", "chromaticAberration", "lensDistortion", "directionalBlur",
    "radialBlur", "zoomBlur", "pixelate", "edgeDetect", "emboss", "toneMap", "lensFlare",
    "lightShafts", "lensDirt", "bleachBypass", "duotone", "colorThreshold", "colorInvert",
    "solarize", "channelSplit", "heatDistortion", "screenShake", "digitalGlitch", "kaleidoscope",
    "edgeSmoothing", "deband", "letterbox", "crossProcess", "colorIsolation", "aperture",
    "analogTv", "captions",
    // 126 to 171: backdrops
    "backdrop_pastel_terraces", "backdrop_cloud_cushions", "backdrop_candy_melt",
    "backdrop_comic_swell", "backdrop_midnight_facets", "backdrop_nocturne_rings",
    "backdrop_velvet_hearts", "backdrop_porcelain_hearts", "backdrop_midnight_hearts",
    "backdrop_rosewater", "backdrop_scarlet_paper", "backdrop_love_letters", "backdrop_ink_hearts",
    "backdrop_blush_stickers", "backdrop_chromatic_orchard", "backdrop_watching_garden",
    "backdrop_melted_checkers", "backdrop_lunar_ink", "backdrop_marshmallow_parade",
    "backdrop_sleepy_planets", "backdrop_jellybean_jumble", "backdrop_wobbly_windows",
    "backdrop_noodle_dance", "backdrop_bubble_tea", "backdrop_mushroom_village",
    "backdrop_sock_hop", "backdrop_gummy_gears", "backdrop_googly_pebbles", "backdrop_cozy_quilt",
    "backdrop_toasty_tiles", "backdrop_squiggle_safari", "backdrop_daisy_disco",
    "backdrop_pudding_peaks", "backdrop_paper_kites", "backdrop_sweater_weather",
    "backdrop_rubber_rainbows", "backdrop_lava_lounge", "backdrop_moonlit_mobiles",
    "backdrop_pixel_plasma", "backdrop_copper_cascade", "backdrop_bitplane_tunnel",
    "backdrop_diskette_rotozoom", "backdrop_raster_ribbons", "backdrop_dot_matrix_flight",
    "backdrop_interlace_rings", "backdrop_checker_odyssey"};

// Keys of the stylize effects of earlier versions, each read as one of the twelve stylize types:
// the key at position j becomes type 19 + 3 × (j div 10) + ((j mod 10) mod 3).
constexpr std::array<std::string_view, 40> kRetiredStylizeKeys{"toonImpact",
                                                               "inkPanic",
                                                               "rubberReality",
                                                               "boilingOutline",
                                                               "comicDetonation",
                                                               "meltedCrayon",
                                                               "fireTrail",
                                                               "emberSwarm",
                                                               "infernoPortal",
                                                               "pixelCombustion",
                                                               "arcadeDamage",
                                                               "comboFrenzy",
                                                               "bossWarning",
                                                               "powerUpAura",
                                                               "lowHealthVision",
                                                               "pixelMagnet",
                                                               "voxelExplosion",
                                                               "crtPossession",
                                                               "dataCorruptionBloom",
                                                               "glitchTentacles",
                                                               "infiniteFeedbackTunnel",
                                                               "plasmaStorm",
                                                               "copperBarCrusher",
                                                               "rasterWarp",
                                                               "tunnelFlight",
                                                               "metaballMutation",
                                                               "fractalInfection",
                                                               "kaleidoscopeReactor",
                                                               "impossibleMosaic",
                                                               "gravityFailure",
                                                               "paperMonster",
                                                               "stickerStampede",
                                                               "googlyEverything",
                                                               "slimeLens",
                                                               "bubbleTrouble",
                                                               "xRayFreakout",
                                                               "dreamEater",
                                                               "timeSmear",
                                                               "reverseDebris",
                                                               "beatBeast"};

constexpr EffectType kDenoiseType{71};
constexpr std::size_t kMaxEffectTextBytes = 4096;
constexpr std::int64_t kMinDenoiseSampleRate = 8000;
constexpr std::int64_t kMaxDenoiseSampleRate = 384000;
constexpr double kMaxDenoiseMagnitude = 1000000.0;

Json ParamObject(const EffectParam& param) {
  Json object = Json::MakeObject();
  object.Set("name", Json(param.name));
  object.Set("value", WriteCurve(param.value));
  WriteParameterKindMembers(object, param);
  if (param.kind == EffectParamKind::Gradient)
    object.Set("gradient", WriteGradient(param.gradient));
  return object;
}

Json ParamArray(const std::vector<EffectParam>& params) {
  Json array = Json::MakeArray();
  for (const EffectParam& param : params)
    array.Append(ParamObject(param));
  return array;
}

// What follows the name of a parameter element: its value curve (required), its kind's members
// and, for a gradient parameter, its gradient when the element has one. Works on a copy, so a
// failure changes nothing.
bool ReadParamElement(const Json& element, EffectParam& param, std::string* message) {
  EffectParam read = param;
  if (!ReadCurve(element.Member("value"), &read.value, message) ||
      !ReadParameterKindMembers(element, &read, message))
    return false;
  if (read.kind == EffectParamKind::Gradient && element.Contains("gradient") &&
      !ReadGradient(element.Member("gradient"), &read.gradient, message))
    return false;
  param = std::move(read);
  return true;
}

bool ReadDenoiseProfile(const Json& value, std::shared_ptr<const crl::dsp::DenoiseProfile>& out,
                        std::string* message) {
  const std::int64_t sampleRate = value.Member("sampleRate").IntOr(0);
  const Json& magnitude = value.Member("magnitude");
  if (sampleRate < kMinDenoiseSampleRate || sampleRate > kMaxDenoiseSampleRate ||
      magnitude.Kind() != JsonKind::kArray || magnitude.Size() != crl::dsp::kDenoiseProfileBins)
    return FailWith(message, "The Denoise noise profile is invalid.");
  auto profile = std::make_shared<crl::dsp::DenoiseProfile>();
  profile->sampleRate = static_cast<std::int32_t>(sampleRate);
  for (std::size_t i = 0; i < crl::dsp::kDenoiseProfileBins; ++i) {
    const double bin = magnitude.Item(i).DoubleOr(-1.0);
    if (!std::isfinite(bin) || bin < 0.0 || bin > kMaxDenoiseMagnitude)
      return FailWith(message, "The Denoise noise profile contains an invalid value.");
    profile->magnitude[i] = static_cast<float>(bin);
  }
  out = std::move(profile);
  return true;
}

}  // namespace

std::string_view EffectTypeKey(EffectType type) {
  return NameOfValue(kEffectTypeKeys, type, 0);
}

bool ParseEffectTypeKey(std::string_view text, EffectType* out) {
  if (out == nullptr) return false;
  if (ParseName(text, kEffectTypeKeys, out)) return true;
  const int retired = NameIndex(kRetiredStylizeKeys, text);
  if (retired < 0) return false;
  *out = EffectType{19 + 3 * (retired / 10) + (retired % 10) % 3};
  return true;
}

void WriteParameterKindMembers(Json& object, const EffectParam& param) {
  switch (param.kind) {
    case EffectParamKind::Reference:
      object.Set("reference", param.reference);
      object.Set("referenceScope", param.referenceScope);
      object.Set("referenceName", Json(param.text));
      break;
    case EffectParamKind::Text:
      object.Set("text", Json(param.text));
      break;
    case EffectParamKind::Animation:
      if (param.animation != nullptr)
        object.Set("animation", WriteTitleAnimation(*param.animation));
      break;
    default:
      break;
  }
}

bool ReadParameterKindMembers(const Json& value, EffectParam* param, std::string* message) {
  if (param == nullptr) return false;
  switch (param->kind) {
    case EffectParamKind::Reference:
      if (!value.Contains("reference")) return true;
      if (!ReadProjectId(value.Member("reference"), "effect reference", &param->reference, message))
        return false;
      if (value.Contains("referenceScope") &&
          !ReadProjectId(value.Member("referenceScope"), "effect reference scope",
                         &param->referenceScope, message))
        return false;
      param->text = value.Member("referenceName").WideStringOr(std::u16string());
      return true;
    case EffectParamKind::Text: {
      if (!value.Contains("text")) return true;
      const Json& text = value.Member("text");
      if (text.Kind() != JsonKind::kString ||
          text.StringOr(std::string()).size() > kMaxEffectTextBytes)
        return FailWith(message, "Effect text must be a string of at most 4096 bytes.");
      param->text = text.WideStringOr(std::u16string());
      return true;
    }
    case EffectParamKind::Animation: {
      if (!value.Contains("animation")) return true;
      TitleAnimation animation;
      if (!ReadTitleAnimation(value.Member("animation"), &animation, message)) return false;
      param->animation = std::make_shared<const TitleAnimation>(std::move(animation));
      return true;
    }
    default:
      return true;
  }
}

Json EffectParamPayloadJson(const EffectParam& param) {
  Json object = Json::MakeObject();
  WriteParameterKindMembers(object, param);
  return object;
}

bool ReadEffectParameterExtras(const Json& value, EffectParam* param, std::string* message) {
  if (value.Kind() != JsonKind::kObject) return false;
  return ReadParameterKindMembers(value, param, message);
}

Json WriteEffect(const Effect& effect) {
  Json object = Json::MakeObject();
  object.Set("id", effect.id);
  object.Set("type", std::string(EffectTypeKey(effect.type)));
  object.Set("enabled", effect.enabled);
  if (effect.maskId != 0) {
    object.Set("maskId", effect.maskId);
    object.Set("maskInverted", effect.maskInverted);
  }
  if (effect.denoiseProfile != nullptr) {
    Json profile = Json::MakeObject();
    profile.Set("sampleRate", static_cast<std::int64_t>(effect.denoiseProfile->sampleRate));
    Json magnitude = Json::MakeArray();
    for (const float bin : effect.denoiseProfile->magnitude)
      magnitude.Append(static_cast<double>(bin));
    profile.Set("magnitude", std::move(magnitude));
    object.Set("denoiseProfile", std::move(profile));
  }
  object.Set("params", ParamArray(effect.params));
  return object;
}

bool ReadEffect(const Json& value, Effect* out, std::string* message) {
  if (out == nullptr || value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected an effect object.");
  std::uint64_t id = 0;
  if (!ReadProjectId(value.Member("id"), "effect", &id, message)) return false;
  EffectType type{};
  if (id == 0 || !ParseEffectTypeKey(value.Member("type").StringOr(std::string()), &type))
    return FailWith(message, "An effect has an invalid id or type.");
  Effect effect = MakeEffect(type, id);
  effect.enabled = value.Member("enabled").BoolOr(true);
  effect.maskId = static_cast<std::uint64_t>(value.Member("maskId").IntOr(0));
  effect.maskInverted = value.Member("maskInverted").BoolOr(false);
  if (type == kDenoiseType && value.Contains("denoiseProfile") &&
      !ReadDenoiseProfile(value.Member("denoiseProfile"), effect.denoiseProfile, message))
    return false;
  const Json& params = value.Member("params");
  if (params.Kind() != JsonKind::kNull && params.Kind() != JsonKind::kArray)
    return FailWith(message, "Effect parameters must be an array.");
  for (const Json& element : params.ArrayItems()) {
    EffectParam* param =
        FindEffectParam(effect.params, element.Member("name").WideStringOr(std::u16string()));
    if (param == nullptr) continue;
    if (!ReadParamElement(element, *param, message)) return false;
  }
  *out = std::move(effect);
  return true;
}

Json WriteGeneratedVisualParameters(const std::vector<EffectParam>& params) {
  return ParamArray(params);
}

bool ReadGeneratedVisualParameters(const Json& value, std::vector<EffectParam>* params,
                                   std::string* message) {
  if (params == nullptr || value.Kind() != JsonKind::kArray)
    return FailWith(message, "Generated visual parameters must be an array.");
  std::vector<EffectParam> read = *params;
  for (const Json& element : value.ArrayItems()) {
    const std::u16string name = element.Member("name").WideStringOr(std::u16string());
    auto found = std::find_if(read.begin(), read.end(),
                              [&](const EffectParam& param) { return param.name == name; });
    if (found == read.end()) continue;
    if (!ReadParamElement(element, *found, message)) return false;
  }
  *params = std::move(read);
  return true;
}

}  // namespace rhv::project
