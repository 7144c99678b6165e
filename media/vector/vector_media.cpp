#include "media/vector/vector_media.h"

#include <memory>
#include <string>
#include <utility>

#include "media/filmstrips/vector_filmstrip.h"
#include "media/probe/vector_readers.h"
#include "media/vector/lottie_reader.h"
#include "media/vector/raster_frame.h"
#include "media/vector/svg_reader.h"
#include "media/video/vector_frames.h"

namespace rhv::media {
namespace {

void SetError(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
}

VectorFrameSource LoadSvgSource(std::u16string_view path, std::int32_t width, std::int32_t height,
                                std::string* error) {
  auto animation = std::make_shared<SvgAnimationFrames>();
  if (!animation->Load(path, width, height)) {
    SetError(error, animation->LastError());
    return {};
  }
  return [animation](std::int64_t ticks) { return animation->SerializeAt(ticks); };
}

// The video decoder's view of a loaded document.
template <typename Document>
class DocumentFrames final : public VectorFrameReader {
 public:
  std::optional<VideoFrame> FrameAt(const rhv::project::MediaItem& item,
                                    std::int64_t& time) override {
    return document_.FrameAt(item, time);
  }
  const std::string& LastError() const override { return document_.LastError(); }
  Document& document() { return document_; }

 private:
  Document document_;
};

template <typename Document>
std::unique_ptr<VectorFrameReader> OpenFrames(std::u16string_view path, std::int32_t width,
                                              std::int32_t height, std::string* error) {
  auto frames = std::make_unique<DocumentFrames<Document>>();
  if (!frames->document().Load(path, width, height)) {
    SetError(error, frames->LastError());
    return nullptr;
  }
  return frames;
}

std::optional<VideoFrame> RasterizeStill(const rhv::project::MediaItem& item,
                                         std::u16string_view path, std::string* error) {
  const VectorRaster raster = RenderSvgFile(path, item.width, item.height);
  if (!raster.pixels) {
    SetError(error, raster.error);
    return std::nullopt;
  }
  return MakeRasterFrame(raster, item);
}

}  // namespace

void InstallVectorMedia() {
  VectorMediaReaders readers;
  readers.inspectLottieFile = InspectLottieDocumentFile;
  readers.inspectLottieBytes = InspectLottieDocumentBytes;
  readers.inspectSvgFile = InspectSvgDocumentFile;
  readers.inspectSvgBytes = InspectSvgDocumentBytes;
  InstallVectorMediaReaders(std::move(readers));

  // The Lottie renderer installs itself from above; installing again keeps it.
  VectorFilmstripRenderers renderers;
  renderers.loadLottie = CurrentVectorFilmstripRenderers().loadLottie;
  renderers.loadSvgAnimation = LoadSvgSource;
  renderers.rasterizeSvgFile = RenderSvgFile;
  InstallVectorFilmstripRenderers(std::move(renderers));

  VectorFrameOpeners openers;
  openers.openLottie = CurrentVectorFrameOpeners().openLottie;
  openers.openSvgAnimation = OpenFrames<SvgAnimationFrames>;
  openers.rasterizeSvgStill = RasterizeStill;
  InstallVectorFrameOpeners(std::move(openers));
}

}  // namespace rhv::media
