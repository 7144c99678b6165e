#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/threads/signal_stack.h"

namespace crl::platform {

enum class ThreadPriority {
  Normal,       // the process's own priority
  BelowNormal,  // background work that must not take the interface's share of a core
  AboveNormal,  // threads that feed the interface or a device directly
};

struct ThreadOptions {
  // Shown by ps, gdb and crash reports; the kernel keeps the first 15 bytes.
  std::string_view name;
  ThreadPriority priority = ThreadPriority::Normal;
};

// Names the calling thread and sets its priority as StartThread does; for code that runs on a
// thread it did not start itself.
void PrepareCallingThread(const ThreadOptions& options);

// The one way the programs start a thread. Before running `body`, the new thread installs its
// alternate signal stack (so that a stack overflow on it still reaches the crash reporter instead
// of killing the process silently), takes its name and its priority. Throws std::system_error
// when the thread cannot be started, as std::thread does.
template <typename Body>
std::thread StartThread(const ThreadOptions& options, Body&& body) {
  return std::thread(
      [name = std::string(options.name), priority = options.priority,
       body = std::forward<Body>(body)]() mutable {
        const ThreadSignalStack signalStack;
        PrepareCallingThread(ThreadOptions{name, priority});
        std::invoke(body);
      });
}

}  // namespace crl::platform
