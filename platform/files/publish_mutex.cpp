#include "platform/files/publish_mutex.h"

namespace crl::platform {

std::u16string PublishMutexName(std::uint64_t publish_key) {
  constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string name = u"Local\\Corlane.AtomicPublish.";
  for (int shift = 60; shift >= 0; shift -= 4)
    name.push_back(kDigits[(publish_key >> shift) & 0xF]);
  return name;
}

PublishMutex PublishMutex::Take(std::uint64_t publish_key) {
  PublishMutex mutex;
  mutex.lock_ = NamedLock::Acquire(PublishMutexName(publish_key));
  return mutex;
}

}  // namespace crl::platform
