#include "project/clips/media_item.h"

namespace rhv::project {

std::u16string_view MediaItem::KindName() const {
  if (!fontFamilies.empty()) return u"font";
  if (animatedImage) return u"animation";
  if (stillImage) return u"image";
  if (videoStreams > 0) return u"video";
  if (audioStreams > 0) return u"audio";
  return u"unknown";
}

}  // namespace rhv::project
