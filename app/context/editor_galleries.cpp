#include <algorithm>
#include <utility>

#include "app/context/editor_context.h"

namespace rhv::app {
namespace {

constexpr std::int32_t kGalleryRequested = 1;
constexpr std::int32_t kGalleryDone = 2;
constexpr std::int32_t kGalleryDoneWithProblem = 3;
constexpr std::int32_t kGalleryStopped = 4;
constexpr std::int32_t kGalleryFailed = 5;

// A completion belongs to the gallery only while its request is the current, live one.
bool GalleryTakesCompletion(const GalleryPreviews& gallery, std::uint64_t requestId) {
  return requestId != 0 && requestId == gallery.requestId && gallery.state != kGalleryStopped;
}

void GalleryRequest(GalleryPreviews& gallery, std::uint64_t requestId) {
  gallery.requestId = requestId;
  gallery.state = kGalleryRequested;
  gallery.problem.reset();
  gallery.message.clear();
  ++gallery.revision;
}

std::int32_t GalleryOutcome(bool problem, bool havePreviews) {
  if (!problem) return kGalleryDone;
  return havePreviews ? kGalleryDoneWithProblem : kGalleryFailed;
}

}  // namespace

void EditorContext::BeginBackdropPreviews(std::uint64_t requestId) {
  GalleryRequest(backdropPreviews_, requestId);
}

void EditorContext::BeginPackagePreviews(std::uint64_t requestId) {
  if (packagePreviews_.state == kGalleryRequested && packagePreviews_.requestId == requestId)
    return;
  GalleryRequest(packagePreviews_, requestId);
}

void EditorContext::BeginLookPreviews(std::uint64_t requestId) {
  if (lookPreviews_.state == kGalleryRequested && lookPreviews_.requestId == requestId) return;
  lookPreviews_.requestId = requestId;
  lookPreviews_.message.clear();
  lookPreviews_.state = kGalleryRequested;
  RaiseEvent(Event::LookGalleryChanged);
}

void EditorContext::CompleteBackdropPreviews(std::uint64_t requestId,
                                             std::vector<GalleryPreview> previews,
                                             std::int32_t value,
                                             std::optional<GalleryProblem> problem,
                                             std::u16string message) {
  GalleryPreviews& gallery = backdropPreviews_;
  if (!GalleryTakesCompletion(gallery, requestId)) return;
  const bool arrived = !previews.empty();
  // A message without previews means the old ones no longer stand; silence keeps them.
  if (arrived || !message.empty()) gallery.previews = std::move(previews);
  gallery.value = value;
  const bool failed = problem.has_value();
  gallery.problem = std::move(problem);
  gallery.message = std::move(message);
  ++gallery.revision;
  gallery.state = GalleryOutcome(failed, arrived);
}

void EditorContext::CompleteEffectPreviews(std::uint64_t requestId,
                                           std::vector<GalleryPreview> previews) {
  if (requestId == 0 || requestId != effectPreviews_.requestId) return;
  effectPreviews_.previews = std::move(previews);
  ++effectPreviews_.revision;
}

void EditorContext::CompletePackagePreviews(std::uint64_t requestId,
                                            std::vector<GalleryPreview> previews,
                                            std::int32_t value,
                                            std::optional<GalleryProblem> problem,
                                            std::u16string message) {
  GalleryPreviews& gallery = packagePreviews_;
  if (!GalleryTakesCompletion(gallery, requestId)) return;
  if (!previews.empty()) gallery.previews = std::move(previews);
  gallery.value = value;
  const bool failed = problem.has_value();
  gallery.problem = std::move(problem);
  gallery.message = std::move(message);
  gallery.state = GalleryOutcome(failed, !gallery.previews.empty());
  ++gallery.revision;
}

void EditorContext::CompleteLookPreviews(std::uint64_t requestId,
                                         std::vector<GalleryPreview> previews,
                                         std::u16string message, bool replace) {
  GalleryPreviews& gallery = lookPreviews_;
  if (!GalleryTakesCompletion(gallery, requestId)) return;
  if (replace) {
    gallery.previews = std::move(previews);
    gallery.message = std::move(message);
    gallery.state = GalleryOutcome(!gallery.message.empty(), !gallery.previews.empty());
  } else {
    for (GalleryPreview& preview : previews) {
      const auto same = std::find_if(
          gallery.previews.begin(), gallery.previews.end(),
          [&preview](const GalleryPreview& stored) { return stored.index == preview.index; });
      if (same != gallery.previews.end()) {
        same->frame = std::move(preview.frame);
      } else {
        gallery.previews.push_back(std::move(preview));
      }
    }
  }
  RaiseEvent(Event::LookGalleryChanged);
}

void EditorContext::ClearEffectPreviews() {
  if (effectPreviews_.requestId == 0 && effectPreviews_.previews.empty() &&
      !effectPreviews_.current) {
    return;
  }
  effectPreviews_.requestId = 0;
  effectPreviews_.current.reset();
  effectPreviews_.previews.clear();
  ++effectPreviews_.revision;
}

}  // namespace rhv::app
