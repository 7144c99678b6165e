#include "platform/threads/signal_stack.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

namespace crl::platform {
namespace {

// Room for a crash handler that walks the stack with a sanitizer's larger frames.
constexpr std::size_t kSignalStackBytes = 256 * 1024;

// Initial-exec: read from signal handlers, where a lazily allocated slot could not be.
__attribute__((tls_model("initial-exec"))) thread_local ThreadStackBounds tBounds;

void RecordStackBounds() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
  void* address = nullptr;
  std::size_t size = 0;
  std::size_t guard = 0;
  if (pthread_attr_getstack(&attributes, &address, &size) == 0 && address != nullptr) {
    pthread_attr_getguardsize(&attributes, &guard);
    tBounds.low = reinterpret_cast<std::uintptr_t>(address);
    tBounds.high = tBounds.low + size;
    tBounds.guard = guard;
  }
  pthread_attr_destroy(&attributes);
}

bool HasUsableSignalStack(const stack_t& current) {
  return (current.ss_flags & SS_DISABLE) == 0 && current.ss_size >= kMinSignalStackBytes;
}

// A stack with an inaccessible page below it, so that a handler overrunning it faults instead of
// writing over other memory. Null when it cannot be made.
void* MapSignalStack(std::size_t* mappingBytes) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  *mappingBytes = kSignalStackBytes + page;
  void* mapping = mmap(nullptr, *mappingBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  if (mprotect(mapping, page, PROT_NONE) != 0) {
    munmap(mapping, *mappingBytes);
    return nullptr;
  }
  return mapping;
}

bool Install(void* mapping, std::size_t mappingBytes) {
  stack_t stack{};
  stack.ss_sp = static_cast<char*>(mapping) + (mappingBytes - kSignalStackBytes);
  stack.ss_size = kSignalStackBytes;
  stack.ss_flags = 0;
  return sigaltstack(&stack, nullptr) == 0;
}

}  // namespace

ThreadSignalStack::ThreadSignalStack() {
  RecordStackBounds();
  if (sigaltstack(nullptr, &previous_) != 0 || HasUsableSignalStack(previous_)) return;
  mapping_ = MapSignalStack(&mappingBytes_);
  if (mapping_ != nullptr && !Install(mapping_, mappingBytes_)) {
    munmap(mapping_, mappingBytes_);
    mapping_ = nullptr;
  }
}

ThreadSignalStack::~ThreadSignalStack() {
  tBounds = {};
  if (mapping_ == nullptr) return;
  // Put back what was there (a sanitizer frees its own stack when the thread ends), unless
  // someone replaced ours meanwhile: then ours is no longer in use and only needs freeing.
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 &&
      current.ss_sp == static_cast<char*>(mapping_) + (mappingBytes_ - kSignalStackBytes)) {
    if ((previous_.ss_flags & SS_DISABLE) != 0) {
      stack_t disabled{};
      disabled.ss_flags = SS_DISABLE;
      sigaltstack(&disabled, nullptr);
    } else {
      sigaltstack(&previous_, nullptr);
    }
  }
  munmap(mapping_, mappingBytes_);
}

void KeepThreadSignalStack() {
  RecordStackBounds();
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0 || HasUsableSignalStack(current)) return;
  std::size_t mappingBytes = 0;
  void* mapping = MapSignalStack(&mappingBytes);
  // The stack must outlive every signal of the thread, so it is never freed.
  if (mapping != nullptr && !Install(mapping, mappingBytes)) munmap(mapping, mappingBytes);
}

ThreadStackBounds CurrentThreadStackBounds() {
  return tBounds;
}

}  // namespace crl::platform
