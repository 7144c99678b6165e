#include "platform/threads/thread_start.h"

#include <pthread.h>

#include "platform/threads/thread_priority.h"

namespace crl::platform {

void PrepareCallingThread(const ThreadOptions& options) {
  if (!options.name.empty()) {
    // The kernel refuses names of 16 bytes or more instead of cutting them.
    const std::string name(options.name.substr(0, 15));
    (void)pthread_setname_np(pthread_self(), name.c_str());
  }
  switch (options.priority) {
    case ThreadPriority::Normal:
      break;
    case ThreadPriority::BelowNormal:
      LowerThreadPriority();
      break;
    case ThreadPriority::AboveNormal:
      RaiseThreadPriority();
      break;
  }
}

}  // namespace crl::platform
