#include "media/vector/vector_media.h"

#include <memory>
#include <string>
#include <utility>

#include "media/filmstrips/vector_filmstrip.h"
#include "media/probe/vector_readers.h"
#include "media/vector/lottie_reader.h"
#include "media/vector/svg_reader.h"

namespace rhv::media {
namespace {

void SetError(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
}

VectorFrameSource LoadLottieSource(std::u16string_view path, std::int32_t width,
                                   std::int32_t height, std::string* error) {
  // The source is copied into std::function, so the rasterizer is shared between the copies.
  auto rasterizer = std::make_shared<LottieRasterizer>();
  if (!rasterizer->Load(path, width, height)) {
    SetError(error, rasterizer->LastError());
    return {};
  }
  return [rasterizer](std::int64_t ticks) { return rasterizer->RenderAt(ticks); };
}

VectorFrameSource LoadSvgSource(std::u16string_view path, std::int32_t width, std::int32_t height,
                                std::string* error) {
  auto animation = std::make_shared<SvgAnimation>();
  if (!animation->Load(path, width, height)) {
    SetError(error, animation->LastError());
    return {};
  }
  return [animation](std::int64_t ticks) { return animation->SerializeAt(ticks); };
}

}  // namespace

void InstallVectorMedia() {
  VectorMediaReaders readers;
  readers.inspectLottieFile = InspectLottieDocumentFile;
  readers.inspectLottieBytes = InspectLottieDocumentBytes;
  readers.inspectSvgFile = InspectSvgDocumentFile;
  readers.inspectSvgBytes = InspectSvgDocumentBytes;
  InstallVectorMediaReaders(std::move(readers));

  VectorFilmstripRenderers renderers;
  renderers.loadLottie = LoadLottieSource;
  renderers.loadSvgAnimation = LoadSvgSource;
  renderers.rasterizeSvgFile = RasterizeSvgFile;
  InstallVectorFilmstripRenderers(std::move(renderers));
}

}  // namespace rhv::media
