#include <algorithm>
#include <utility>

#include "app/context/editor_context.h"
#include "catalog/effect_families/particle_effects.h"
#include "catalog/effects/effect_types.h"
#include "catalog/effects/make_effect.h"
#include "catalog/looks/builtin_looks.h"
#include "catalog/looks/look_presets.h"

namespace rhv::app {
namespace {

constexpr std::size_t kCatalogueRecentLimit = 6;
constexpr std::int32_t kCatalogueLastEffectType = 171;
constexpr std::int32_t kCatalogueJobIdle = 4;

bool CatalogueHasLook(std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < project::LookPresets().size();
}

// Adds at the end or removes; false when it already was so.
bool CatalogueToggle(std::vector<std::int32_t>& list, std::int32_t value, bool on) {
  const bool present = std::find(list.begin(), list.end(), value) != list.end();
  if (present == on) return false;
  if (on) {
    list.push_back(value);
  } else {
    std::erase(list, value);
  }
  return true;
}

// Replaces the list when it differs; true when it did.
bool CatalogueReplace(std::vector<std::int32_t>& list, std::vector<std::int32_t> value) {
  if (list == value) return false;
  list = std::move(value);
  return true;
}

void CatalogueSetWanted(GalleryWants& wants, GalleryPreviews& gallery, bool wanted) {
  if (wants.wanted == wanted) return;
  wants.wanted = wanted;
  if (!wanted) {
    wants.hoverIndex = -1;
    wants.hoverFlag = false;
  }
  ++gallery.revision;
}

void CatalogueSetHover(GalleryWants& wants, GalleryPreviews& gallery, std::int32_t index,
                       std::uint64_t key, bool flag) {
  if (wants.hoverIndex == index && wants.hoverKey == key && wants.hoverFlag == flag) return;
  wants.hoverIndex = index;
  wants.hoverKey = key;
  wants.hoverFlag = flag;
  ++gallery.revision;
}

void CatalogueResetJob(GalleryWants& wants, GalleryPreviews& gallery) {
  if (gallery.state == kCatalogueJobIdle && gallery.requestId == 0 && wants.inFlightIndex == -1 &&
      !wants.inFlightPicture) {
    return;
  }
  gallery.requestId = 0;
  wants.inFlightPicture.reset();
  wants.inFlightIndex = -1;
  gallery.state = kCatalogueJobIdle;
  ++gallery.revision;
}

}  // namespace

bool EditorContext::IsFavoriteEffect(std::int32_t type) const {
  return std::find(favoriteEffects_.begin(), favoriteEffects_.end(), type) !=
         favoriteEffects_.end();
}

bool EditorContext::IsFavoriteLook(std::int32_t index) const {
  return std::find(favoriteLooks_.begin(), favoriteLooks_.end(), index) != favoriteLooks_.end();
}

bool EditorContext::SetFavoriteEffect(std::int32_t type, bool on) {
  if (CatalogueToggle(favoriteEffects_, type, on)) ++catalogueRevision_;
  return on;
}

bool EditorContext::SetFavoriteLook(std::int32_t index, bool on) {
  if (!CatalogueHasLook(index)) return false;
  if (CatalogueToggle(favoriteLooks_, index, on)) ++catalogueRevision_;
  return on;
}

void EditorContext::SetFavoriteEffects(std::vector<std::int32_t> types) {
  if (CatalogueReplace(favoriteEffects_, std::move(types))) ++catalogueRevision_;
}

void EditorContext::SetFavoriteLooks(std::vector<std::int32_t> indexes) {
  // Settings written with a longer preset list must not star looks that are gone.
  std::erase_if(indexes, [](std::int32_t index) { return !CatalogueHasLook(index); });
  if (CatalogueReplace(favoriteLooks_, std::move(indexes))) ++catalogueRevision_;
}

void EditorContext::SetRecentEffects(std::vector<std::int32_t> types) {
  if (types.size() > kCatalogueRecentLimit) types.resize(kCatalogueRecentLimit);
  if (CatalogueReplace(recentEffects_, std::move(types))) ++recentEffectsRevision_;
}

void EditorContext::SetRecentLooks(std::vector<std::int32_t> indexes) {
  if (indexes.size() > kCatalogueRecentLimit) indexes.resize(kCatalogueRecentLimit);
  if (!CatalogueReplace(recentLooks_, std::move(indexes))) return;
  ++catalogueRevision_;
  ++recentLooksRevision_;
}

void EditorContext::SetEffectsPreviewVisible(bool visible) {
  if (effectsPreviewVisible_ == visible) return;
  effectsPreviewVisible_ = visible;
  if (!visible && (!effectPreviews_.previews.empty() || effectPreviews_.current)) {
    effectPreviews_.current.reset();
    effectPreviews_.previews.clear();
    ++effectPreviews_.revision;
  }
}

void EditorContext::SetCurrentEffectPreview(std::uint64_t requestId, GalleryPreview preview) {
  // A late render for a hidden gallery or an older request would outlive the hover it showed.
  if (!effectsPreviewVisible_ || requestId == 0 || requestId != effectPreviews_.requestId) return;
  effectPreviews_.current = std::move(preview);
  ++effectPreviews_.revision;
}

void EditorContext::SetLooksGalleryWanted(bool wanted) {
  if (looksGalleryWanted_ == wanted) return;
  looksGalleryWanted_ = wanted;
  if (wanted) return;
  if (lookHoverPreset_ != -1) {
    lookHoverPreset_ = -1;
    RaiseEvent(Event::LookPreviewChanged);
  }
  if (!wantedLooks_.empty()) {
    wantedLooks_.clear();
    ++lookPreviews_.revision;
    lookPreviews_.requestId = 0;
  }
}

void EditorContext::SetWantedLookThumbnails(std::vector<std::int32_t> indexes) {
  std::vector<std::int32_t> wanted;
  const std::size_t limit = project::LookPresets().size();
  for (const std::int32_t index : indexes) {
    if (wanted.size() >= limit) break;
    if (CatalogueHasLook(index) && std::find(wanted.begin(), wanted.end(), index) == wanted.end()) {
      wanted.push_back(index);
    }
  }
  if (wanted == wantedLooks_) return;
  wantedLooks_ = std::move(wanted);
  ++lookPreviews_.revision;
  lookPreviews_.requestId = 0;
}

void EditorContext::SetLookPreview(std::int32_t index) {
  if (lookHoverPreset_ == index) return;
  lookHoverPreset_ = index;
  RaiseEvent(Event::LookPreviewChanged);
}

void EditorContext::SetCatalogueHover(std::int32_t kind, std::int32_t index) {
  CatalogueHoverEntry entry{kind, index};
  const bool valid =
      kind == 1   ? index >= 0 && index <= kCatalogueLastEffectType
      : kind == 2 ? index >= 0 && static_cast<std::size_t>(index) < project::BuiltinLooks().size()
                  : true;
  if (!valid) entry = CatalogueHoverEntry{};
  if (entry == catalogueHover_) return;
  catalogueHover_ = entry;
  RaiseEvent(Event::LookPreviewChanged);
}

std::optional<project::Effect> EditorContext::BuildHoverPreviewEffect() const {
  if (catalogueHover_.kind == 2) {
    const auto& looks = project::BuiltinLooks();
    const auto index = static_cast<std::size_t>(catalogueHover_.index);
    if (catalogueHover_.index < 0 || index >= looks.size()) return std::nullopt;
    return project::MakeBuiltinLookEffect(looks[index], 0);
  }
  if (catalogueHover_.kind != 1) return std::nullopt;
  const auto type = project::ToEffectType(static_cast<std::uint32_t>(catalogueHover_.index));
  // Sound, generated clips and placement have nothing to show on a frame in passing.
  if (project::IsAudioEffect(type) || project::IsBackdropEffect(type) ||
      type == project::kParticleSystemEffectType ||
      project::EffectTypeCategory(type) == project::EffectStage::Placement) {
    return std::nullopt;
  }
  return project::MakeEffect(type, 0);
}

void EditorContext::ResetLookGalleryJob() {
  if (lookPreviews_.state == kCatalogueJobIdle && lookPreviews_.requestId == 0) return;
  lookPreviews_.requestId = 0;
  lookPreviews_.value = 0;
  lookPreviews_.message.clear();
  lookPreviews_.state = kCatalogueJobIdle;
  RaiseEvent(Event::LookGalleryChanged);
}

void EditorContext::SetGraphicsGalleryWanted(bool wanted) {
  CatalogueSetWanted(graphicsWants_, packagePreviews_, wanted);
}

void EditorContext::SetBackdropsGalleryWanted(bool wanted) {
  CatalogueSetWanted(backdropsWants_, backdropPreviews_, wanted);
}

void EditorContext::SetGraphicsHover(std::int32_t index, std::uint64_t key, bool flag) {
  CatalogueSetHover(graphicsWants_, packagePreviews_, index, key, flag);
}

void EditorContext::SetBackdropsHover(std::int32_t index, std::uint64_t key, bool flag) {
  CatalogueSetHover(backdropsWants_, backdropPreviews_, index, key, flag);
}

void EditorContext::ResetGraphicsGalleryJob() {
  CatalogueResetJob(graphicsWants_, packagePreviews_);
}

void EditorContext::ResetBackdropsGalleryJob() {
  CatalogueResetJob(backdropsWants_, backdropPreviews_);
}

void EditorContext::SetTitleAnimationHover(const void* owner,
                                           std::optional<project::TitleAnimation> record) {
  if (owner == nullptr) {
    ClearGraphicPreview();
    return;
  }
  if (titleAnimationHover_ && titleAnimationOwner_ == owner && record &&
      *record == *titleAnimationHover_) {
    return;
  }
  titleAnimationOwner_ = owner;
  titleAnimationHover_ = std::move(record);
  RaiseEvent(Event::GraphicPreviewChanged);
}

void EditorContext::ClearGraphicPreview() {
  if (!titleAnimationHover_) return;
  titleAnimationHover_.reset();
  titleAnimationOwner_ = nullptr;
  RaiseEvent(Event::GraphicPreviewChanged);
}

bool EditorContext::HasTranscriptionDraftFor(
    const std::shared_ptr<TranscriptionDraftOwner>& owner) const {
  return owner && owner->open && prepared_ && prepared_->draftOwner == owner &&
         !prepared_->results.empty();
}

bool EditorContext::IsClipBeingTranscribed(std::uint64_t clipId) const {
  if (clipId == 0 || !IsTranscribing()) return false;
  if (std::find(transcriptionClipIds_.begin(), transcriptionClipIds_.end(), clipId) ==
      transcriptionClipIds_.end()) {
    return false;
  }
  // A clip whose result came back is no longer waiting.
  return std::none_of(collected_.begin(), collected_.end(),
                      [clipId](const media::TranscriptionResult& r) { return r.clipId == clipId; });
}

}  // namespace rhv::app
