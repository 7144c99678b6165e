#include "media/analyses/identity/media_source_identity.h"

namespace rhv::media {

MediaSourceIdentity MediaSourceIdentityOf(const rhv::project::MediaItem& item) {
  return MediaSourceIdentity{item.path,
                             item.identityHigh,
                             item.identityLow,
                             item.fileSize,
                             static_cast<std::uint64_t>(item.sourceWriteStamp),
                             static_cast<std::uint64_t>(item.sourceChangeStamp)};
}

}  // namespace rhv::media
