#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/threads/thread_start.h"

namespace crl::platform {

namespace deadline_call_detail {
// Helpers that may still be running. Past a small number, something keeps blocking them, and
// starting more would only pile up threads.
bool TryReserveHelper();
void ReleaseHelper();
}  // namespace deadline_call_detail

// Runs `work` on a helper thread and waits for its result until `timeout`. Some probes can block
// for ever (a dead network mount, a bus that never answers): the caller then gets nothing at the
// deadline, the helper goes on alone, and whatever it still produces is handed to `discardLate`
// so that it can close what it opened. While too many helpers are still out, answers nothing at
// once. `work` must own everything it uses: it may outlive the caller.
template <typename T>
std::optional<T> RunWithDeadline(std::function<T()> work, std::chrono::milliseconds timeout,
                                 std::function<void(T&)> discardLate = {}) {
  struct State {
    std::mutex mutex;
    std::condition_variable finished;
    std::optional<T> value;
    bool done = false;
    bool abandoned = false;
  };
  if (!deadline_call_detail::TryReserveHelper()) return std::nullopt;
  auto state = std::make_shared<State>();
  try {
    StartThread({"deadline-call"}, [state, work = std::move(work),
                                    discardLate = std::move(discardLate)] {
      T value = work();
      std::unique_lock lock(state->mutex);
      if (state->abandoned) {
        lock.unlock();
        if (discardLate) discardLate(value);
      } else {
        state->value.emplace(std::move(value));
        state->done = true;
        lock.unlock();
        state->finished.notify_one();
      }
      deadline_call_detail::ReleaseHelper();
    }).detach();
  } catch (const std::system_error&) {
    deadline_call_detail::ReleaseHelper();
    return std::nullopt;
  }
  std::unique_lock lock(state->mutex);
  if (!state->finished.wait_for(lock, timeout, [&] { return state->done; })) {
    state->abandoned = true;
    return std::nullopt;
  }
  return std::move(state->value);
}

}  // namespace crl::platform
