#include "ui/window/message_pump.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "ui/core/motion.h"
#include "ui/core/ui_test_mode.h"
#include "ui/window/native_backend.h"
#include "ui/window/test_channel.h"
#include "ui/window/window.h"

namespace crl::ui {
namespace {

using Clock = std::chrono::steady_clock;

struct Timer {
  uint64_t id;
  Clock::time_point due;
  std::function<void()> callback;
};

// Work posted from other threads: one queue and one eventfd for the process's UI thread.
struct PostQueue {
  std::mutex mutex;
  std::deque<std::function<void()>> work;
  int eventFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
};

PostQueue& Posted() {
  static PostQueue* queue = new PostQueue();  // lives for the process; other threads post late
  return *queue;
}

struct LoopState {
  std::vector<Timer> timers;
  uint64_t nextTimerId = 1;
  FrameDriver* driver = nullptr;
  bool quit = false;
  int exitCode = 0;
  PumpStats stats;
};

thread_local LoopState tLoop;

// SIGINT and SIGTERM while a loop runs: the handler only wakes the loop, which then closes the
// main windows as a user would (their close handlers may still keep them open).
int TerminationFd() {
  static const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return fd;
}

extern "C" void OnTerminationSignal(int) {
  const int saved = errno;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(TerminationFd(), &one, sizeof one);
  errno = saved;
}

// Installs the handlers for the outermost loop of the thread and gives the old ones back after.
class TerminationSignals {
 public:
  TerminationSignals() {
    if (tDepth++ > 0 || TerminationFd() < 0) return;
    uint64_t stale = 0;  // a signal of an earlier loop that ended before it was seen
    [[maybe_unused]] ssize_t n = ::read(TerminationFd(), &stale, sizeof stale);
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    installed_ = ::sigaction(SIGINT, &action, &oldInt_) == 0;
    installed_ = (::sigaction(SIGTERM, &action, &oldTerm_) == 0) && installed_;
  }
  ~TerminationSignals() {
    --tDepth;
    if (!installed_) return;
    ::sigaction(SIGINT, &oldInt_, nullptr);
    ::sigaction(SIGTERM, &oldTerm_, nullptr);
  }
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  static thread_local int tDepth;
  bool installed_ = false;
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};
thread_local int TerminationSignals::tDepth = 0;

void ServeTerminationSignal() {
  uint64_t count = 0;
  if (::read(TerminationFd(), &count, sizeof count) != sizeof count || count == 0) return;
  bool closing = false;
  for (Window* w : ThreadWindows()) {
    if (w->IsCreated() && !w->IsSecondary()) {
      w->Close();
      closing = true;
    }
  }
  if (!closing) PostQuit(0);
}

void Wake() {
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(Posted().eventFd, &one, sizeof one);
}

int RunPosted(int limit) {
  uint64_t drained;
  [[maybe_unused]] ssize_t n = ::read(Posted().eventFd, &drained, sizeof drained);
  int ran = 0;
  while (ran < limit) {
    std::function<void()> work;
    {
      std::lock_guard lock(Posted().mutex);
      if (Posted().work.empty()) break;
      work = std::move(Posted().work.front());
      Posted().work.pop_front();
    }
    ++ran;
    if (work) work();
  }
  if (ran == limit) Wake();  // more may be waiting
  return ran;
}

std::optional<Clock::time_point> NextTimerDue() {
  std::optional<Clock::time_point> due;
  for (const Timer& t : tLoop.timers) {
    if (!due || t.due < *due) due = t.due;
  }
  return due;
}

}  // namespace

void SetFrameDriver(FrameDriver* driver) {
  if (!driver || UiTestMode()) tLoop.driver = driver;
}

FrameDriver* CurrentFrameDriver() { return tLoop.driver; }

uint64_t StartTimer(std::chrono::nanoseconds delay, std::function<void()> callback) {
  const uint64_t id = tLoop.nextTimerId++;
  tLoop.timers.push_back({id, Clock::now() + delay, std::move(callback)});
  return id;
}

void CancelTimer(uint64_t id) {
  std::erase_if(tLoop.timers, [id](const Timer& t) { return t.id == id; });
}

bool TimerPending(uint64_t id) {
  return std::any_of(tLoop.timers.begin(), tLoop.timers.end(),
                     [id](const Timer& t) { return t.id == id; });
}

void RunDueTimers() {
  const auto now = Clock::now();
  std::vector<Timer> due;
  for (auto it = tLoop.timers.begin(); it != tLoop.timers.end();) {
    if (it->due <= now) {
      due.push_back(std::move(*it));
      it = tLoop.timers.erase(it);
    } else {
      ++it;
    }
  }
  for (Timer& t : due) {
    if (t.callback) t.callback();
  }
}

void PostToUiThread(std::function<void()> work) {
  {
    std::lock_guard lock(Posted().mutex);
    Posted().work.push_back(std::move(work));
  }
  Wake();
}

void PostQuit(int exitCode) {
  tLoop.quit = true;
  tLoop.exitCode = exitCode;
  Wake();
}

void PumpPendingMessages(int count) {
  if (count <= 0) return;
  const int events = CurrentBackend().DispatchPending(count);
  tLoop.stats.eventsDelivered += static_cast<uint64_t>(events);
  if (events < count) RunPosted(count - events);
  RunDueTimers();
}

PumpStats CurrentPumpStats() { return tLoop.stats; }

bool QuitPosted() { return tLoop.quit; }

int PumpNested(Clock::time_point deadline) {
  NativeBackend& backend = CurrentBackend();
  int delivered = 0;
  for (int n = 0; n < 256; ++n) {
    const int step = backend.DispatchPending(1) + RunPosted(1);
    if (step == 0) break;
    delivered += step;
  }
  tLoop.stats.eventsDelivered += static_cast<uint64_t>(delivered);
  RunDueTimers();
  TestChannel::Serve();
  if (delivered > 0 || tLoop.quit) return delivered;
  auto wakeAt = deadline;
  if (auto timer = NextTimerDue(); timer && *timer < wakeAt) wakeAt = *timer;
  const auto now = Clock::now();
  if (wakeAt <= now || backend.HasPendingEvents()) return delivered;
  {
    std::lock_guard lock(Posted().mutex);
    if (!Posted().work.empty()) return delivered;
  }
  std::vector<pollfd> fds;
  fds.push_back({Posted().eventFd, POLLIN, 0});
  if (backend.EventFd() >= 0) fds.push_back({backend.EventFd(), POLLIN, 0});
  for (int fd : TestChannel::WatchedFds()) fds.push_back({fd, POLLIN, 0});
  const auto remaining = std::chrono::duration_cast<std::chrono::nanoseconds>(wakeAt - now);
  timespec timeout{};
  timeout.tv_sec = static_cast<time_t>(remaining.count() / 1'000'000'000);
  timeout.tv_nsec = static_cast<long>(remaining.count() % 1'000'000'000);
  ::ppoll(fds.data(), static_cast<nfds_t>(fds.size()), &timeout, nullptr);
  ++tLoop.stats.wakeups;
  return delivered;
}

int RunMessageLoop() {
  NativeBackend& backend = CurrentBackend();
  const TerminationSignals signals;
  // The test channel lives while the loop runs, and only in UI test mode.
  const bool openedChannel = !TestChannel::IsOpen() && TestChannel::Open();
  // A quit posted before the loop started still ends it.
  auto deadline = Clock::now();
  auto lastFrame = deadline;
  auto counterMax = [](const char* name, double ms) {
    for (Window* w : ThreadWindows()) w->RaiseCounter(name, std::max(ms, 0.0));
  };
  while (true) {
    // Message phase: at most 256 events per turn, ending early when a frame is due.
    for (int handled = 0; handled < 256 && !tLoop.quit;) {
      const auto t0 = Clock::now();
      const int n = backend.DispatchPending(1) + RunPosted(1);
      if (n == 0) break;
      handled += n;
      tLoop.stats.eventsDelivered += static_cast<uint64_t>(n);
      if (UiTestMode()) {
        counterMax("message_pump_dispatch_max_ms",
                   std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      }
      if (Clock::now() >= deadline) break;
    }
    RunDueTimers();
    TestChannel::Serve();
    ServeTerminationSignal();
    if (tLoop.quit) break;
    // Frame phase.
    auto now = Clock::now();
    if (now >= deadline) {
      double step;
      if (tLoop.driver) {
        step = tLoop.driver->NextStep();
      } else {
        step = std::clamp(std::chrono::duration<double>(now - lastFrame).count(), 0.0, 0.1);
      }
      lastFrame = now;
      const auto t0 = Clock::now();
      AdvanceFrame(step);
      ++tLoop.stats.frames;
      if (UiTestMode()) {
        counterMax("message_pump_advance_max_ms",
                   std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      }
      if (tLoop.driver && !tLoop.driver->Continue()) SetFrameDriver(nullptr);
      double rate = 0;
      for (Window* w : ThreadWindows()) {
        if (w->onFrameTick) rate = std::max(rate, std::max(w->FrameRate(), 1.0));
      }
      if (rate <= 0) rate = 60;
      now = Clock::now();
      deadline = tLoop.driver ? now
                              : now + std::chrono::nanoseconds(
                                          static_cast<int64_t>(1'000'000'000.0 / rate));
    }
    if (tLoop.quit) break;
    // Wait phase. A frame is only worth waking for when some window asked for one or ticks;
    // otherwise the loop sleeps until input, posted work or a timer.
    bool wantsFrame = tLoop.driver != nullptr || RunningMotionCount() > 0;
    for (Window* w : ThreadWindows()) {
      if (w->onFrameTick || w->FrameRequested()) wantsFrame = true;
    }
    std::optional<Clock::time_point> wakeAt;
    if (wantsFrame) wakeAt = deadline;
    if (auto timer = NextTimerDue(); timer && (!wakeAt || *timer < *wakeAt)) wakeAt = timer;
    now = Clock::now();
    if (wakeAt && *wakeAt <= now) continue;
    // Events the connection already holds in memory would never make its fd readable again.
    if (backend.HasPendingEvents()) continue;
    {
      std::lock_guard lock(Posted().mutex);
      if (!Posted().work.empty()) continue;
    }
    std::vector<pollfd> fds;
    fds.push_back({Posted().eventFd, POLLIN, 0});
    if (TerminationFd() >= 0) fds.push_back({TerminationFd(), POLLIN, 0});
    if (backend.EventFd() >= 0) fds.push_back({backend.EventFd(), POLLIN, 0});
    for (int fd : TestChannel::WatchedFds()) fds.push_back({fd, POLLIN, 0});
    timespec timeout{};
    timespec* timeoutPtr = nullptr;
    if (wakeAt) {
      const auto remaining = std::chrono::duration_cast<std::chrono::nanoseconds>(*wakeAt - now);
      timeout.tv_sec = static_cast<time_t>(remaining.count() / 1'000'000'000);
      timeout.tv_nsec = static_cast<long>(remaining.count() % 1'000'000'000);
      timeoutPtr = &timeout;
    }
    ::ppoll(fds.data(), static_cast<nfds_t>(fds.size()), timeoutPtr, nullptr);
    ++tLoop.stats.wakeups;
    if (UiTestMode() && wakeAt) {
      counterMax("message_pump_wake_lateness_max_ms",
                 std::chrono::duration<double, std::milli>(Clock::now() - *wakeAt).count());
    }
  }
  tLoop.quit = false;
  if (openedChannel) TestChannel::Close();
  return tLoop.exitCode;
}

}  // namespace crl::ui
