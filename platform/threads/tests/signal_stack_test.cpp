#include "platform/threads/signal_stack.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace crl::platform {
namespace {

stack_t CurrentSignalStack() {
  stack_t current{};
  sigaltstack(nullptr, &current);
  return current;
}

// Runs `body` on a fresh thread whose alternate stack is `preset` bytes (0: none).
template <typename Body>
void OnThreadWithSignalStack(std::size_t preset, Body body) {
  std::thread([&] {
    std::vector<char> memory(preset);
    if (preset != 0) {
      stack_t stack{};
      stack.ss_sp = memory.data();
      stack.ss_size = preset;
      ASSERT_EQ(sigaltstack(&stack, nullptr), 0);
    } else {
      stack_t disabled{};
      disabled.ss_flags = SS_DISABLE;
      ASSERT_EQ(sigaltstack(&disabled, nullptr), 0);
    }
    body(memory.data());
    stack_t disabled{};
    disabled.ss_flags = SS_DISABLE;
    sigaltstack(&disabled, nullptr);
  }).join();
}

TEST(ThreadSignalStackTest, GivesAThreadRoomAndPutsBackWhatWasThere) {
  struct Case {
    std::size_t preset;
    bool replaced;
  };
  const Case cases[] = {{0, true}, {16 * 1024, true}, {128 * 1024, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    OnThreadWithSignalStack(c.preset, [&](void* presetMemory) {
      {
        const ThreadSignalStack signalStack;
        const stack_t inside = CurrentSignalStack();
        EXPECT_EQ(inside.ss_flags & SS_DISABLE, 0);
        EXPECT_GE(inside.ss_size, kMinSignalStackBytes);
        EXPECT_EQ(inside.ss_sp != presetMemory, c.replaced);

        int local = 0;
        const auto here = reinterpret_cast<std::uintptr_t>(&local);
        const ThreadStackBounds bounds = CurrentThreadStackBounds();
        EXPECT_LT(bounds.low, here);
        EXPECT_GT(bounds.high, here);
      }
      const stack_t after = CurrentSignalStack();
      if (c.preset == 0) {
        EXPECT_NE(after.ss_flags & SS_DISABLE, 0);
      } else {
        EXPECT_EQ(after.ss_sp, presetMemory);
        EXPECT_EQ(after.ss_size, c.preset);
      }
      EXPECT_EQ(CurrentThreadStackBounds().high, 0u);
    });
  }
}

TEST(ThreadSignalStackTest, KeptStackStaysForTheThreadsLife) {
  OnThreadWithSignalStack(0, [](void*) {
    KeepThreadSignalStack();
    const stack_t kept = CurrentSignalStack();
    EXPECT_EQ(kept.ss_flags & SS_DISABLE, 0);
    EXPECT_GE(kept.ss_size, kMinSignalStackBytes);
    EXPECT_NE(CurrentThreadStackBounds().high, 0u);
    // A second call keeps the first.
    KeepThreadSignalStack();
    EXPECT_EQ(CurrentSignalStack().ss_sp, kept.ss_sp);
  });
}

}  // namespace
}  // namespace crl::platform
