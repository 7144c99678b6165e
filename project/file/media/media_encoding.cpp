#include "project/file/media/media_encoding.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "catalog/color_tags/color_tag_names.h"
#include "platform/files/paths.h"
#include "project/clips/frame_duration_ticks.h"
#include "project/clips/sample_codec.h"
#include "project/clips/stabilization_model.h"
#include "project/file/media_paths.h"
#include "project/file/name_tables.h"
#include "project/file/project_ids.h"
#include "project/file/rational_encoding.h"
#include "project/file/values/read_failure.h"
#include "project/model/media_item_edits.h"

namespace rhv::project {
namespace {

using crl::platform::Json;
using crl::platform::JsonKind;

constexpr std::array<std::string_view, 4> kFieldOrderNames{"source", "progressive", "upperFirst",
                                                           "lowerFirst"};
constexpr std::array<std::string_view, 4> kAlphaNames{"source", "straight", "premultiplied",
                                                      "ignore"};
constexpr std::array<std::string_view, 5> kRotationNames{"source", "none", "clockwise90",
                                                         "clockwise180", "clockwise270"};
constexpr std::array<std::string_view, 5> kChannelNames{"source", "mono", "stereo", "left",
                                                        "right"};
constexpr std::array<std::string_view, 4> kOptimizedStateNames{"notRequested", "queued", "ready",
                                                               "failed"};
constexpr std::array<std::string_view, 6> kMetadataKeys{"title",  "creator", "description",
                                                        "rights", "date",    "keywords"};
constexpr std::array<std::string_view, 7> kStillImageExtensions{".png",  ".jpg", ".jpeg", ".tif",
                                                                ".tiff", ".exr", ".bmp"};
// Folders where media are often kept beside a project, in the order they are searched.
constexpr std::array<std::string_view, 5> kMediaFolders{"media", "footage", "sources", "video",
                                                        "audio"};

constexpr crl::Rational kStillImageRate{25, 1};
constexpr std::int64_t kMaxLoopCount = 65535;

std::u16string FileNameOf(std::u16string_view path) {
  return PathText(FilePathOf(path).filename());
}

std::int32_t Int32Of(const Json& value, std::int64_t fallback) {
  return static_cast<std::int32_t>(value.IntOr(fallback));
}

std::u16string Wide(const Json& value) {
  return value.WideStringOr(std::u16string());
}

// A regular file itself, not a link to one.
bool IsPlainFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::regular;
}

Json MetadataObject(const MediaMetadata& metadata) {
  Json object = Json::MakeObject();
  const std::u16string* fields[] = {&metadata.title,  &metadata.creator, &metadata.description,
                                    &metadata.rights, &metadata.date,    &metadata.keywords};
  for (std::size_t i = 0; i < kMetadataKeys.size(); ++i)
    object.Set(std::string(kMetadataKeys[i]), Json(*fields[i]));
  return object;
}

MediaMetadata ReadMetadata(const Json& value) {
  MediaMetadata metadata;
  std::u16string* fields[] = {&metadata.title,  &metadata.creator, &metadata.description,
                              &metadata.rights, &metadata.date,    &metadata.keywords};
  for (std::size_t i = 0; i < kMetadataKeys.size(); ++i)
    *fields[i] = Wide(value.Member(kMetadataKeys[i]));
  return metadata;
}

Json AudioEditObject(const MediaAudioEditOrigin& origin) {
  Json object = Json::MakeObject();
  object.Set("extracted", true);
  object.Set("originMediaId", origin.originMediaId);
  object.Set("originClipId", origin.originClipId);
  object.Set("originSourceIn", origin.originSourceIn);
  object.Set("originSourceOut", origin.originSourceOut);
  object.Set("extractStart", origin.extractStart);
  object.Set("handleTicks", origin.handleTicks);
  object.Set("originStreamIndex", static_cast<std::int64_t>(origin.originStreamIndex));
  return object;
}

MediaAudioEditOrigin ReadAudioEdit(const Json& value) {
  MediaAudioEditOrigin origin;
  origin.extracted = value.Member("extracted").BoolOr(false);
  origin.originMediaId = static_cast<std::uint64_t>(value.Member("originMediaId").IntOr(0));
  origin.originClipId = static_cast<std::uint64_t>(value.Member("originClipId").IntOr(0));
  origin.originSourceIn = value.Member("originSourceIn").IntOr(0);
  origin.originSourceOut = value.Member("originSourceOut").IntOr(0);
  origin.extractStart = value.Member("extractStart").IntOr(0);
  origin.handleTicks = value.Member("handleTicks").IntOr(0);
  origin.originStreamIndex = Int32Of(value.Member("originStreamIndex"), 0);
  return origin;
}

Json BeatsObject(const MediaBeats& beats) {
  Json object = Json::MakeObject();
  object.Set("bpm", beats.bpm);
  object.Set("confidence", beats.confidence);
  object.Set("streamIndex", static_cast<std::int64_t>(beats.streamIndex));
  Json ticks = Json::MakeArray();
  for (const std::int64_t tick : beats.ticks)
    ticks.Append(tick);
  object.Set("ticks", std::move(ticks));
  return object;
}

MediaBeats ReadBeats(const Json& value) {
  MediaBeats beats;
  beats.bpm = value.Member("bpm").DoubleOr(0.0);
  beats.confidence = value.Member("confidence").DoubleOr(0.0);
  beats.streamIndex = Int32Of(value.Member("streamIndex"), 0);
  for (const Json& item : value.Member("ticks").ArrayItems()) {
    const std::int64_t tick = item.IntOr(-1);
    if (tick >= 0 && (beats.ticks.empty() || tick > beats.ticks.back()))
      beats.ticks.push_back(tick);
  }
  return beats;
}

Json TrackedTargetObject(const MediaTrackedTarget& target) {
  Json object = Json::MakeObject();
  object.Set("version", static_cast<std::int64_t>(target.version));
  object.Set("id", static_cast<std::int64_t>(target.id));
  object.Set("name", Json(target.name));
  object.Set("streamIndex", static_cast<std::int64_t>(target.streamIndex));
  object.Set("frameRate", WriteRational(target.frameRate));
  object.Set("rangeStart", target.rangeStart);
  object.Set("frameCount", target.frameCount);
  object.Set("seedTime", target.seedTime);
  object.Set("seedX", target.seedX);
  object.Set("seedY", target.seedY);
  object.Set("seedWidth", target.seedWidth);
  object.Set("seedHeight", target.seedHeight);
  object.Set("analyzedWidth", static_cast<std::int64_t>(target.analyzedWidth));
  object.Set("analyzedHeight", static_cast<std::int64_t>(target.analyzedHeight));
  object.Set("identityHigh", static_cast<std::int64_t>(target.identityHigh));
  object.Set("identityLow", static_cast<std::int64_t>(target.identityLow));
  object.Set("samples", EncodeTrackedSamples(*target.samples));
  return object;
}

// A target without usable samples is dropped: none is answered.
std::optional<MediaTrackedTarget> ReadTrackedTarget(const Json& value) {
  MediaTrackedTarget target;
  target.version = Int32Of(value.Member("version"), 1);
  target.id = static_cast<std::uint64_t>(value.Member("id").IntOr(0));
  target.name = Wide(value.Member("name"));
  target.streamIndex = Int32Of(value.Member("streamIndex"), 0);
  ReadRational(value.Member("frameRate"), &target.frameRate);
  target.rangeStart = value.Member("rangeStart").IntOr(0);
  target.frameCount = value.Member("frameCount").IntOr(0);
  target.seedTime = value.Member("seedTime").IntOr(0);
  target.seedX = value.Member("seedX").DoubleOr(0.0);
  target.seedY = value.Member("seedY").DoubleOr(0.0);
  target.seedWidth = value.Member("seedWidth").DoubleOr(0.0);
  target.seedHeight = value.Member("seedHeight").DoubleOr(0.0);
  target.analyzedWidth = Int32Of(value.Member("analyzedWidth"), 0);
  target.analyzedHeight = Int32Of(value.Member("analyzedHeight"), 0);
  target.identityHigh = static_cast<std::uint64_t>(value.Member("identityHigh").IntOr(0));
  target.identityLow = static_cast<std::uint64_t>(value.Member("identityLow").IntOr(0));
  std::vector<TrackedTargetSample> samples;
  if (!DecodeTrackedSamples(value.Member("samples").StringOr(std::string()), samples) ||
      samples.empty())
    return std::nullopt;
  target.frameCount =
      std::min<std::int64_t>(target.frameCount, static_cast<std::int64_t>(samples.size()));
  if (target.frameCount <= 0) return std::nullopt;
  target.samples = std::make_shared<const std::vector<TrackedTargetSample>>(std::move(samples));
  return target;
}

Json StabilizationObject(const MediaStabilization& stabilization) {
  Json object = Json::MakeObject();
  object.Set("version", static_cast<std::int64_t>(stabilization.version));
  object.Set("model", std::string(StabilizationModelName(stabilization.model)));
  object.Set("streamIndex", static_cast<std::int64_t>(stabilization.streamIndex));
  object.Set("frameRate", WriteRational(stabilization.frameRate));
  object.Set("frameCount", stabilization.frameCount);
  object.Set("analyzedWidth", static_cast<std::int64_t>(stabilization.analyzedWidth));
  object.Set("analyzedHeight", static_cast<std::int64_t>(stabilization.analyzedHeight));
  object.Set("identityHigh", static_cast<std::int64_t>(stabilization.identityHigh));
  object.Set("identityLow", static_cast<std::int64_t>(stabilization.identityLow));
  object.Set("samples", EncodeStabilizationSamples(*stabilization.samples));
  return object;
}

void ReadStabilization(const Json& value, MediaItem& item) {
  MediaStabilization stabilization;
  stabilization.version = Int32Of(value.Member("version"), 1);
  const bool knownModel =
      ParseStabilizationModel(value.Member("model").StringOr("similarity"), &stabilization.model);
  stabilization.streamIndex = Int32Of(value.Member("streamIndex"), 0);
  ReadRational(value.Member("frameRate"), &stabilization.frameRate);
  stabilization.frameCount = value.Member("frameCount").IntOr(0);
  stabilization.analyzedWidth = Int32Of(value.Member("analyzedWidth"), 0);
  stabilization.analyzedHeight = Int32Of(value.Member("analyzedHeight"), 0);
  stabilization.identityHigh = static_cast<std::uint64_t>(value.Member("identityHigh").IntOr(0));
  stabilization.identityLow = static_cast<std::uint64_t>(value.Member("identityLow").IntOr(0));
  std::vector<StabilizationSample> samples;
  const bool decoded =
      DecodeStabilizationSamples(value.Member("samples").StringOr(std::string()), samples);
  if (knownModel && decoded && !samples.empty()) {
    stabilization.frameCount =
        std::min<std::int64_t>(stabilization.frameCount, static_cast<std::int64_t>(samples.size()));
    if (stabilization.frameCount > 0) {
      stabilization.samples =
          std::make_shared<const std::vector<StabilizationSample>>(std::move(samples));
      item.stabilization = std::move(stabilization);
      item.stabilizationStatus = kStabilizationAnalysed;
    }
    return;
  }
  item.stabilizationStatus = kStabilizationReanalyse;
  item.stabilizationMessage =
      knownModel ? u"Its stabilization data could not be read. Analyzing it again on the timeline."
                 : u"Stabilized by a newer RHV. Analyzing it again on the timeline.";
}

std::optional<MediaStabilizeSamples> ReadOlderStabilize(const Json& value) {
  if (value.Kind() != JsonKind::kObject) return std::nullopt;
  MediaStabilizeSamples samples;
  samples.streamIndex = Int32Of(value.Member("streamIndex"), 0);
  const Json& ticks = value.Member("ticks");
  const Json& xs = value.Member("x");
  const Json& ys = value.Member("y");
  const std::size_t count = std::min({ticks.Size(), xs.Size(), ys.Size()});
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t tick = ticks.Item(i).IntOr(0);
    if (!samples.ticks.empty() && tick <= samples.ticks.back()) continue;
    samples.ticks.push_back(tick);
    samples.x.push_back(static_cast<float>(xs.Item(i).DoubleOr(0.0)));
    samples.y.push_back(static_cast<float>(ys.Item(i).DoubleOr(0.0)));
  }
  return samples;
}

Json SceneColorsObject(const MediaSceneColors& colors) {
  Json object = Json::MakeObject();
  object.Set("streamIndex", static_cast<std::int64_t>(colors.streamIndex));
  object.Set("sampleInterval", colors.sampleInterval);
  Json runs = Json::MakeArray();
  for (const MediaSceneColorRun& run : colors.runs) {
    Json entry = Json::MakeArray();
    entry.Append(static_cast<std::int64_t>(run.red));
    entry.Append(static_cast<std::int64_t>(run.green));
    entry.Append(static_cast<std::int64_t>(run.blue));
    entry.Append(run.count);
    runs.Append(std::move(entry));
  }
  object.Set("runs", std::move(runs));
  return object;
}

MediaSceneColors ReadSceneColors(const Json& value) {
  MediaSceneColors colors;
  colors.streamIndex = Int32Of(value.Member("streamIndex"), 0);
  colors.sampleInterval = value.Member("sampleInterval").IntOr(0);
  auto component = [](const Json& item) {
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(item.IntOr(0), 0, 255));
  };
  for (const Json& entry : value.Member("runs").ArrayItems()) {
    if (entry.Kind() != JsonKind::kArray || entry.Size() < 4) continue;
    MediaSceneColorRun run{component(entry.Item(0)), component(entry.Item(1)),
                           component(entry.Item(2)), entry.Item(3).IntOr(0)};
    if (run.count > 0) colors.runs.push_back(run);
  }
  return colors;
}

// The value a colour member names; an unknown name keeps the current value.
template <typename Enum>
Enum ColorTagOr(const Json& item, const std::string& key, bool (*parse)(const char*, std::uint8_t*),
                Enum current) {
  auto value = static_cast<std::uint8_t>(current);
  parse(item.Member(key).StringOr("auto").c_str(), &value);
  return static_cast<Enum>(value);
}

// Steps 16 and 17 of reading: which file the item uses, whether it is online, and whether its
// proxy is still there.
void FindFiles(MediaItem& item, std::u16string_view projectPath) {
  const std::filesystem::path found = ResolveMediaPath(item, projectPath);
  if (!found.empty()) {
    item.path = PathText(found);
    item.offline = false;
    item.offlineReason = 0;
    if (item.fileName.empty()) item.fileName = PathText(found.filename());
    std::u16string relative = RelativeMediaPath(item.path, projectPath);
    if (!relative.empty()) item.relativePath = std::move(relative);
  } else if (!item.path.empty() && IsPlainFile(FilePathOf(item.path))) {
    item.offline = false;
    item.offlineReason = 0;
  } else {
    item.offline = true;
    item.offlineReason = kOfflineFileNotFound;
  }
  if (item.optimizedState == OptimizedMediaState::Ready &&
      (item.optimizedPath.empty() || !IsPlainFile(FilePathOf(item.optimizedPath))))
    item.optimizedState = OptimizedMediaState::Queued;
}

}  // namespace

std::string_view FindEnumName(FieldOrder value) {
  return NameOfValue(kFieldOrderNames, value, 0);
}

std::string_view FindEnumName(AlphaMode value) {
  return NameOfValue(kAlphaNames, value, 0);
}

FieldOrder ParseEnumName(std::string_view name, FieldOrder fallback) {
  ParseName(name, kFieldOrderNames, &fallback);
  return fallback;
}

AlphaMode ParseEnumName(std::string_view name, AlphaMode fallback) {
  ParseName(name, kAlphaNames, &fallback);
  return fallback;
}

std::string_view OptimizedMediaStateName(OptimizedMediaState state) {
  return NameOfValue(kOptimizedStateNames, state, 0);
}

bool IsStillImagePath(std::u16string_view path) {
  std::string extension = FilePathOf(path).extension().string();
  for (char& c : extension)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::find(kStillImageExtensions.begin(), kStillImageExtensions.end(), extension) !=
         kStillImageExtensions.end();
}

void WriteMediaInterpretation(Json& item, const MediaInterpretation& interpretation) {
  Json object = Json::MakeObject();
  object.Set("frameRate", WriteRational(interpretation.frameRate));
  object.Set("pixelAspect", WriteRational(interpretation.pixelAspect));
  object.Set("fieldOrder",
             std::string(NameOfValue(kFieldOrderNames, interpretation.fieldOrder, 0)));
  object.Set("alpha", std::string(NameOfValue(kAlphaNames, interpretation.alpha, 0)));
  object.Set("rotation", std::string(NameOfValue(kRotationNames, interpretation.rotation, 0)));
  object.Set("audioChannels",
             std::string(NameOfValue(kChannelNames, interpretation.audioChannels, 0)));
  object.Set("audioStreamIndex", static_cast<std::int64_t>(interpretation.audioStreamIndex));
  item.Set("interpretation", std::move(object));
}

MediaInterpretation ReadMediaInterpretation(const Json& item) {
  MediaInterpretation interpretation;
  const Json& value = item.Member("interpretation");
  if (value.Kind() != JsonKind::kObject) return interpretation;
  ReadOptionalRational(value, "frameRate", &interpretation.frameRate);
  ReadOptionalRational(value, "pixelAspect", &interpretation.pixelAspect);
  interpretation.fieldOrder =
      NamedValueOr(value.Member("fieldOrder"), kFieldOrderNames, interpretation.fieldOrder);
  interpretation.alpha = NamedValueOr(value.Member("alpha"), kAlphaNames, interpretation.alpha);
  interpretation.rotation =
      NamedValueOr(value.Member("rotation"), kRotationNames, interpretation.rotation);
  interpretation.audioChannels =
      NamedValueOr(value.Member("audioChannels"), kChannelNames, interpretation.audioChannels);
  if (value.Contains("audioStreamIndex"))
    interpretation.audioStreamIndex = Int32Of(value.Member("audioStreamIndex"), -1);
  return interpretation;
}

void WriteColorInfo(Json& item, std::string_view prefix, const ColorInfo& color) {
  const std::string p(prefix);
  item.Set(p + "Matrix", std::string(ColorMatrixName(color.matrix)));
  item.Set(p + "Range", std::string(ColorRangeName(color.range)));
  item.Set(p + "Transfer", std::string(ColorTransferName(color.transfer)));
  item.Set(p + "Primaries", std::string(ColorPrimariesName(color.primaries)));
  item.Set(p + "BitDepth", static_cast<std::uint64_t>(color.bitDepth == 0 ? 8 : color.bitDepth));
}

void ReadColorInfo(const Json& item, std::string_view prefix, ColorInfo* color) {
  if (color == nullptr) return;
  const std::string p(prefix);
  color->matrix = ColorTagOr(item, p + "Matrix", ParseColorMatrix, color->matrix);
  color->range = ColorTagOr(item, p + "Range", ParseColorRange, color->range);
  color->transfer = ColorTagOr(item, p + "Transfer", ParseColorTransfer, color->transfer);
  color->primaries = ColorTagOr(item, p + "Primaries", ParseColorPrimaries, color->primaries);
  const std::uint64_t current = color->bitDepth == 0 ? 8 : color->bitDepth;
  color->bitDepth = static_cast<std::uint8_t>(
      std::clamp<std::uint64_t>(item.Member(p + "BitDepth").UnsignedOr(current), 1, 16));
}

std::filesystem::path ResolveMediaPath(const MediaItem& item, std::u16string_view projectPath) {
  std::filesystem::path found;
  if (!item.path.empty() && ExistingFilePath(FilePathOf(item.path), &found)) return found;
  const std::filesystem::path folder =
      projectPath.empty() ? std::filesystem::path() : FilePathOf(projectPath).parent_path();
  if (!item.relativePath.empty() && !folder.empty() &&
      ExistingFilePath(folder / FilePathOf(item.relativePath), &found))
    return found;
  // A built-in sound (bundledSoundId) is found through the graphic sound catalogue, which the
  // graphic model provides; until it does, such an item is found by its path or name only.
  std::u16string name = item.fileName;
  if (name.empty()) name = FileNameOf(item.path);
  if (name.empty()) name = FileNameOf(item.relativePath);
  if (name.empty() || folder.empty()) return {};
  const std::filesystem::path file = FilePathOf(name);
  if (ExistingFilePath(folder / file, &found)) return found;
  for (std::string_view sub : kMediaFolders) {
    if (ExistingFilePath(folder / sub / file, &found)) return found;
  }
  const std::filesystem::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder) {
    for (std::string_view sub : kMediaFolders) {
      if (ExistingFilePath(parent / sub / file, &found)) return found;
    }
  }
  return {};
}

Json WriteMediaItem(const MediaItem& item, std::u16string_view projectPath) {
  Json object = Json::MakeObject();
  if (!item.bundledSoundId.empty()) object.Set("bundledSoundId", item.bundledSoundId);
  object.Set("id", item.id);
  object.Set("path", Json(item.path));
  object.Set("name", Json(item.name));
  const std::u16string fileName = item.fileName.empty() ? FileNameOf(item.path) : item.fileName;
  if (!fileName.empty()) object.Set("fileName", Json(fileName));
  const std::u16string relative =
      item.relativePath.empty() ? RelativeMediaPath(item.path, projectPath) : item.relativePath;
  if (!relative.empty())
    object.Set("relativePath", Json(crl::platform::ToForwardSlashes(FilePathOf(relative))));
  object.Set("identityHigh", item.identityHigh);
  object.Set("identityLow", item.identityLow);
  object.Set("fileSize", item.fileSize);
  object.Set("sourceWriteStamp", item.sourceWriteStamp);
  object.Set("sourceChangeStamp", item.sourceChangeStamp);
  if (item.audioEdit.extracted) object.Set("audioEdit", AudioEditObject(item.audioEdit));
  object.Set("duration", item.duration);
  object.Set("videoDuration", item.videoDuration);
  object.Set("frameRate", WriteRational(item.frameRate));
  object.Set("width", static_cast<std::int64_t>(item.width));
  object.Set("height", static_cast<std::int64_t>(item.height));
  object.Set("videoStreams", static_cast<std::int64_t>(item.videoStreams));
  object.Set("audioStreams", static_cast<std::int64_t>(item.audioStreams));
  object.Set("sampleRate", static_cast<std::int64_t>(item.sampleRate));
  object.Set("channelCount", static_cast<std::int64_t>(item.channelCount));
  object.Set("codec", Json(item.codec));
  object.Set("pixelFormat", Json(item.pixelFormat));
  object.Set("videoBitDepth", static_cast<std::int64_t>(item.videoBitDepth));
  if (item.codecProfile != -99)
    object.Set("codecProfile", static_cast<std::int64_t>(item.codecProfile));
  if (item.codecLevel != -99) object.Set("codecLevel", static_cast<std::int64_t>(item.codecLevel));
  object.Set("stillImage", item.stillImage);
  if (item.animatedImage) {
    object.Set("animatedImage", true);
    object.Set("animatedImageLoopCount", static_cast<std::int64_t>(item.animatedImageLoopCount));
  }
  if (!item.fontFamilies.empty()) {
    Json families = Json::MakeArray();
    for (const std::u16string& family : item.fontFamilies)
      families.Append(Json(family));
    object.Set("fontFamilies", std::move(families));
  }
  WriteColorInfo(object, "color", item.color);
  WriteColorInfo(object, "colorOverride", item.colorOverride);
  object.Set("pixelAspect", WriteRational(item.pixelAspect));
  object.Set("fieldOrder", std::string(FindEnumName(item.fieldOrder)));
  object.Set("alphaMode", std::string(FindEnumName(item.alphaMode)));
  object.Set("rotationDegrees", static_cast<std::int64_t>(item.rotationDegrees));
  WriteMediaInterpretation(object, item.interpretation);
  object.Set("metadata", MetadataObject(item.metadata));
  // The probed bit depth as stored, replacing the one WriteColorInfo wrote.
  object.Set("colorBitDepth", static_cast<std::int64_t>(item.color.bitDepth));
  object.Set("offline", item.offline);
  object.Set("softwareDecodeOnly", item.softwareDecodeOnly);
  object.Set("labelColor", static_cast<std::int64_t>(item.labelColor));
  object.Set("posterFrame", item.posterFrame);
  object.Set("optimizedPath", Json(item.optimizedPath));
  object.Set("optimizedState", std::string(OptimizedMediaStateName(item.optimizedState)));
  object.Set("optimizedWidth", static_cast<std::int64_t>(item.optimizedWidth));
  object.Set("optimizedHeight", static_cast<std::int64_t>(item.optimizedHeight));
  object.Set("optimizedCodec", Json(item.optimizedCodec));
  object.Set("optimizedError", Json(item.optimizedError));
  if (item.beats.has_value()) object.Set("beats", BeatsObject(*item.beats));
  Json targets = Json::MakeArray();
  for (const MediaTrackedTarget& target : item.trackedTargets) {
    if (target.samples != nullptr && !target.samples->empty())
      targets.Append(TrackedTargetObject(target));
  }
  if (targets.Size() > 0) object.Set("trackedTargets", std::move(targets));
  if (item.stabilization.has_value() && item.stabilization->samples != nullptr &&
      !item.stabilization->samples->empty())
    object.Set("stabilization", StabilizationObject(*item.stabilization));
  if (item.sceneColors.has_value()) object.Set("sceneColors", SceneColorsObject(*item.sceneColors));
  return object;
}

bool ReadMediaItem(const Json& value, MediaItem* out, Project* project, std::string* message) {
  if (out == nullptr || project == nullptr || value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a media object.");
  MediaItem item;
  if (!ReadProjectId(value.Member("id"), "media item", &item.id, message)) return false;
  if (item.id == 0) return FailWith(message, "A media item has an invalid id.");
  item.path = Wide(value.Member("path"));
  item.bundledSoundId = value.Member("bundledSoundId").StringOr(std::string());
  item.fileName = Wide(value.Member("fileName"));
  item.relativePath = Wide(value.Member("relativePath"));
  if (item.fileName.empty()) item.fileName = FileNameOf(item.path);
  item.name = value.Member("name").WideStringOr(item.fileName);
  item.identityHigh = value.Member("identityHigh").UnsignedOr(0);
  item.identityLow = value.Member("identityLow").UnsignedOr(0);
  item.fileSize = value.Member("fileSize").UnsignedOr(0);
  item.sourceWriteStamp = value.Member("sourceWriteStamp").IntOr(0);
  item.sourceChangeStamp = value.Member("sourceChangeStamp").IntOr(0);
  if (value.Member("audioEdit").Kind() == JsonKind::kObject)
    item.audioEdit = ReadAudioEdit(value.Member("audioEdit"));
  item.duration = value.Member("duration").IntOr(0);
  item.videoDuration = value.Member("videoDuration").IntOr(0);
  if (!ReadRational(value.Member("frameRate"), &item.frameRate, message)) return false;

  item.width = Int32Of(value.Member("width"), 0);
  item.height = Int32Of(value.Member("height"), 0);
  item.videoStreams = Int32Of(value.Member("videoStreams"), 0);
  item.audioStreams = Int32Of(value.Member("audioStreams"), 0);
  item.sampleRate = Int32Of(value.Member("sampleRate"), 0);
  item.channelCount = Int32Of(value.Member("channelCount"), 0);
  item.codec = Wide(value.Member("codec"));
  item.pixelFormat = Wide(value.Member("pixelFormat"));
  item.videoBitDepth = Int32Of(value.Member("videoBitDepth"), 0);
  if (value.Contains("codecProfile"))
    item.codecProfile = Int32Of(value.Member("codecProfile"), -99);
  if (value.Contains("codecLevel")) item.codecLevel = Int32Of(value.Member("codecLevel"), -99);
  item.stillImage = value.Contains("stillImage") ? value.Member("stillImage").BoolOr(false)
                                                 : IsStillImagePath(item.path);
  item.animatedImage = value.Member("animatedImage").BoolOr(false);
  item.animatedImageLoopCount = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value.Member("animatedImageLoopCount").IntOr(-1), -1, kMaxLoopCount));
  for (const Json& family : value.Member("fontFamilies").ArrayItems()) {
    std::u16string text = Wide(family);
    if (!text.empty()) item.fontFamilies.push_back(std::move(text));
  }
  if (item.animatedImage) item.stillImage = false;
  if (item.stillImage && item.duration < 1) {
    if (item.frameRate.num == 0 || item.frameRate.den == 0) item.frameRate = kStillImageRate;
    item.duration = rhv::media::FrameDurationTicks(item.frameRate);
  }

  ReadColorInfo(value, "color", &item.color);
  ReadColorInfo(value, "colorOverride", &item.colorOverride);
  item.pixelAspectKnown = value.Contains("pixelAspect");
  ReadOptionalRational(value, "pixelAspect", &item.pixelAspect);
  if (item.pixelAspect.den == 0 || item.pixelAspect.num < 1) item.pixelAspect = crl::Rational{1, 1};
  item.fieldOrder =
      ParseEnumName(value.Member("fieldOrder").StringOr("progressive"), FieldOrder::Progressive);
  item.alphaMode =
      ParseEnumName(value.Member("alphaMode").StringOr("straight"), AlphaMode::Straight);
  const std::int64_t rotation = value.Member("rotationDegrees").IntOr(0) % 360;
  item.rotationDegrees = static_cast<std::int32_t>(rotation < 0 ? rotation + 360 : rotation);
  item.interpretation = ReadMediaInterpretation(value);
  item.metadata = ReadMetadata(value.Member("metadata"));
  const std::int64_t bitDepth = value.Member("colorBitDepth").IntOr(0);
  item.color.bitDepth = static_cast<std::uint8_t>(bitDepth >= 1 && bitDepth <= 255 ? bitDepth : 8);

  item.softwareDecodeOnly = value.Member("softwareDecodeOnly").BoolOr(false);
  item.labelColor = Int32Of(value.Member("labelColor"), 0);
  if (value.Contains("posterFrame"))
    item.posterFrame = value.Member("posterFrame").IntOr(kNoPosterFrame);
  item.optimizedPath = Wide(value.Member("optimizedPath"));
  if (!ParseName(value.Member("optimizedState").StringOr("notRequested"), kOptimizedStateNames,
                 &item.optimizedState))
    return FailWith(message, "A media item has an invalid optimized media state.");
  item.optimizedWidth = Int32Of(value.Member("optimizedWidth"), 0);
  item.optimizedHeight = Int32Of(value.Member("optimizedHeight"), 0);
  item.optimizedCodec = Wide(value.Member("optimizedCodec"));
  item.optimizedError = Wide(value.Member("optimizedError"));

  if (value.Member("beats").Kind() == JsonKind::kObject)
    item.beats = ReadBeats(value.Member("beats"));
  const std::optional<MediaStabilizeSamples> older = ReadOlderStabilize(value.Member("stabilize"));
  for (const Json& entry : value.Member("trackedTargets").ArrayItems()) {
    if (entry.Kind() != JsonKind::kObject) continue;
    std::optional<MediaTrackedTarget> target = ReadTrackedTarget(entry);
    if (target.has_value()) item.trackedTargets.push_back(std::move(*target));
  }
  if (value.Member("stabilization").Kind() == JsonKind::kObject) {
    ReadStabilization(value.Member("stabilization"), item);
  } else if (older.has_value() && !older->ticks.empty()) {
    std::optional<MediaStabilization> converted = StabilizationFromTrackedPath(item, older);
    if (converted.has_value()) {
      item.stabilization = std::move(converted);
      item.stabilizationStatus = kStabilizationAnalysed;
    }
  }
  item.stabilize.reset();
  if (value.Member("sceneColors").Kind() == JsonKind::kObject)
    item.sceneColors = ReadSceneColors(value.Member("sceneColors"));

  FindFiles(item, (*project)->filePath);
  if (item.duration < 0 || item.width < 0 || item.height < 0 || item.videoStreams < 0 ||
      item.audioStreams < 0 || item.sampleRate < 0 || item.channelCount < 0 ||
      item.videoBitDepth < 0 || item.optimizedWidth < 0 || item.optimizedHeight < 0)
    return FailWith(message, "A media item contains invalid metadata.");
  project->AdoptId(item.id);
  *out = std::move(item);
  return true;
}

}  // namespace rhv::project
