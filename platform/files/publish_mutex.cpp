#include "platform/files/publish_mutex.h"

namespace crl::platform {

PublishMutex PublishMutex::Take(std::uint64_t publish_key) {
  PublishMutex mutex;
  mutex.lock_ = NamedLock::TryAcquireKey(kPublishLockName, publish_key);
  return mutex;
}

}  // namespace crl::platform
