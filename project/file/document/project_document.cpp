#include "project/file/document/project_document.h"

#include <unordered_set>
#include <utility>

#include "project/file/build_stamp.h"
#include "project/file/effects/mask_encoding.h"
#include "project/file/graphics/graphic_encoding.h"
#include "project/file/media/media_encoding.h"
#include "project/file/project_ids.h"
#include "project/file/records/record_encoding.h"
#include "project/file/sequences/sequence_encoding.h"
#include "project/file/values/read_failure.h"
#include "project/model/project_validity.h"

namespace rhv::project {
namespace {

using crl::platform::Json;
using crl::platform::JsonKind;

bool IsArray(const Json& value) {
  return value.Kind() == JsonKind::kArray;
}

// Every graphic definition id that a graphic clip of the project names, in no order.
std::unordered_set<std::uint64_t> DefinitionsInUse(const Project& project) {
  std::unordered_set<std::uint64_t> used;
  for (const Sequence& sequence : project.sequences()) {
    for (const Track* track : sequence.Tracks()) {
      for (const ClipHandle& clip : *(*track)->clips) {
        if (clip->kind == ClipKind::Graphic) used.insert(clip->graphic.definitionId);
      }
    }
  }
  return used;
}

bool GraphicClipsMatchTheirDefinitions(const Project& project, std::string* message) {
  for (const Sequence& sequence : project.sequences()) {
    for (const Track* track : sequence.Tracks()) {
      for (const ClipHandle& clip : *(*track)->clips) {
        if (clip->kind != ClipKind::Graphic) continue;
        const GraphicDefinition* definition =
            project.FindGraphicDefinition(clip->graphic.definitionId);
        if (definition == nullptr)
          return FailWith(message,
                          "A Graphic clip names a package snapshot this project does not carry.");
        if (!definition->ValidateInstance(clip->graphic, message)) return false;
      }
    }
  }
  return true;
}

bool ReadRecords(const Json& root, Project& project, std::string* message,
                 bool* legacyTitleTracks) {
  for (const Json& element : root.Member("media").ArrayItems()) {
    MediaItem item;
    if (!ReadMediaItem(element, &item, &project, message)) return false;
    project.AppendMediaAsRead(std::move(item));
  }
  const Json& definitions = root.Member("graphicDefinitions");
  if (definitions.Kind() != JsonKind::kNull) {
    if (!IsArray(definitions)) return FailWith(message, "Graphic definitions must be an array.");
    for (const Json& element : definitions.ArrayItems()) {
      GraphicDefinition definition;
      if (!ReadGraphicDefinition(element, &definition, &project, message)) return false;
      project.AppendGraphicDefinitionAsRead(std::move(definition));
    }
  }
  const Json& styles = root.Member("captionStyles");
  if (styles.Kind() != JsonKind::kNull) {
    if (!IsArray(styles)) return FailWith(message, "Caption styles must be an array.");
    for (const Json& element : styles.ArrayItems()) {
      CaptionStyle style;
      if (!ReadCaptionStyle(element, &style, &project, message)) return false;
      project.AppendCaptionStyleAsRead(std::move(style));
    }
  }
  // One budget of decoded mask data for the whole document, however many clips carry masks.
  MaskDataBudget budget;
  for (const Json& element : root.Member("sequences").ArrayItems()) {
    Sequence sequence;
    bool titleTracks = false;
    if (!ReadSequence(element, &sequence, &project, message, &titleTracks, &budget)) return false;
    if (titleTracks) *legacyTitleTracks = true;
    project.AppendSequenceAsRead(std::move(sequence));
  }
  for (const Json& element : root.Member("bins").ArrayItems()) {
    Bin bin;
    if (!ReadBin(element, &bin, &project, message)) return false;
    project.AppendBinAsRead(std::move(bin));
  }
  if (project.bins().empty()) return FailWith(message, "The project has no root bin.");
  std::uint64_t active = 0;
  if (!ReadProjectId(root.Member("activeSequenceId"), "sequence", &active, message)) return false;
  project.SetActiveSequenceId(active);
  return true;
}

}  // namespace

Json WriteProjectDocument(const Project& project) {
  Json root = Json::MakeObject();
  root.Set("version", kProjectDocumentVersion);
  const std::string stamp = EditorBuildStamp();
  if (!stamp.empty()) root.Set("editorBuild", stamp);
  root.Set("name", Json(project->name));
  root.Set("activeSequenceId", project->activeSequenceId);
  Json media = Json::MakeArray();
  for (const auto& item : project.media())
    media.Append(WriteMediaItem(*item, project->filePath));
  root.Set("media", std::move(media));
  Json sequences = Json::MakeArray();
  for (const Sequence& sequence : project.sequences())
    sequences.Append(WriteSequence(sequence));
  root.Set("sequences", std::move(sequences));
  const std::unordered_set<std::uint64_t> used = DefinitionsInUse(project);
  Json definitions = Json::MakeArray();
  for (const GraphicDefinition& definition : project.graphicDefinitions()) {
    if (used.contains(definition.id)) definitions.Append(WriteGraphicDefinition(definition));
  }
  root.Set("graphicDefinitions", std::move(definitions));
  if (!project.captionStyles().empty()) {
    Json styles = Json::MakeArray();
    for (const CaptionStyle& style : project.captionStyles())
      styles.Append(WriteCaptionStyle(style));
    root.Set("captionStyles", std::move(styles));
  }
  Json bins = Json::MakeArray();
  for (const Bin& bin : project.bins())
    bins.Append(WriteBin(bin));
  root.Set("bins", std::move(bins));
  return root;
}

bool ReadProjectDocument(const Json& root, std::u16string_view path, Project* project,
                         std::string* message, ProjectDocumentReadInfo* info) {
  if (root.Kind() != JsonKind::kObject)
    return FailWith(message, "The project root is not an object.");
  const Json& versionValue = root.Member("version");
  if (versionValue.Kind() != JsonKind::kInt && versionValue.Kind() != JsonKind::kUnsigned)
    return FailWith(message, "The project does not declare a version.");
  // An unsigned version beyond the signed range reads as 0, which is too old.
  const std::int64_t version = versionValue.IntOr(0);
  if (version > kProjectDocumentVersion)
    return FailWith(message,
                    "This project was saved by a newer version of RHV. Update RHV to open it.");
  if (version < 1)
    return FailWith(message,
                    "This project was saved by a version of RHV that is too old to open here.");
  if (info != nullptr) {
    info->version = static_cast<std::int32_t>(version);
    info->editorBuild = ReadEditorBuild(root);
  }
  if (!IsArray(root.Member("media")) || !IsArray(root.Member("sequences")) ||
      !IsArray(root.Member("bins")))
    return FailWith(message, "The project is missing a required collection.");
  if (project == nullptr) return FailWith(message, "A project to fill is required.");

  Project read;
  Project::Data& data = read.Detach();
  data.name = root.Member("name").WideStringOr(u"Untitled Project");
  data.filePath = std::u16string(path);
  read.DetachBins().clear();
  read.DetachSequences().clear();
  read.DetachGraphicDefinitions().clear();
  read.DetachCaptionStyles().clear();
  bool legacyTitleTracks = false;
  if (!ReadRecords(root, read, message, &legacyTitleTracks)) return false;

  // Upgrades, one step per version the document is behind; steps 9 to 11 change nothing.
  ProjectDocumentReadInfo repairs;
  for (std::int64_t step = version; step < kProjectDocumentVersion; ++step) {
    if (step == 5 && legacyTitleTracks) repairs.upgraded = true;
    if (step == 8) {
      repairs.upgradeStep8Changed = RemoveLegacyGraphicSound(read);
      if (repairs.upgradeStep8Changed) repairs.upgraded = true;
    }
  }
  repairs.repairedClipCount =
      RepairClipTimings(read, &repairs.unrepairedClipCount, &repairs.droppedClipCount);
  if (info != nullptr) {
    info->upgraded = repairs.upgraded;
    info->upgradeStep8Changed = repairs.upgradeStep8Changed;
    info->repairedClipCount = repairs.repairedClipCount;
    info->unrepairedClipCount = repairs.unrepairedClipCount;
    info->droppedClipCount = repairs.droppedClipCount;
  }
  if (!GraphicClipsMatchTheirDefinitions(read, message)) return false;
  if (!read.IsValid()) return FailWith(message, kProjectInvariantsMessage);
  read.SetModified(false);
  *project = std::move(read);
  return true;
}

}  // namespace rhv::project
