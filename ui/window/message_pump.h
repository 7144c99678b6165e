#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace crl::ui {

// Replaces wall-clock time in UI test mode: every frame advances by NextStep, back to back,
// until Continue answers false.
class FrameDriver {
 public:
  virtual ~FrameDriver() = default;
  virtual double NextStep() = 0;
  virtual bool Continue() = 0;
};

// Stored only when clearing (null) or in UI test mode.
void SetFrameDriver(FrameDriver* driver);
FrameDriver* CurrentFrameDriver();

// Timers of the calling thread, fired by the pump; ids are never reused.
uint64_t StartTimer(std::chrono::nanoseconds delay, std::function<void()> callback);
void CancelTimer(uint64_t id);
bool TimerPending(uint64_t id);

// Work handed to the UI thread from any thread; it runs inside the pump. Safe to call before
// the pump runs: the work waits in the queue.
void PostToUiThread(std::function<void()> work);

// Ends the running message loop with an exit code (the main window does so when destroyed).
void PostQuit(int exitCode);

// Runs the paced loop of the UI thread until PostQuit: delivers at most 256 events per turn,
// runs a frame whenever its deadline has come, and sleeps in ppoll on the display connection,
// the wake-up eventfd and the nearest deadline, after draining events already read into memory.
int RunMessageLoop();
// Delivers at most `count` pending events and posted tasks, without waiting.
void PumpPendingMessages(int count);
// Runs due timers now (tests that step time themselves).
void RunDueTimers();
// One turn of a nested modal loop (a tracked menu): delivers the events and posted work already
// waiting (those the connection holds in memory first) and runs due timers; when nothing was
// waiting it sleeps until an event, posted work, a timer or `deadline`. Answers how many events
// and tasks it delivered. Re-entrant: a loop inside the loop may call it too.
int PumpNested(std::chrono::steady_clock::time_point deadline);
// Whether a quit was posted that no loop has ended for yet; a nested loop that stops for it
// leaves it posted, so the loop outside ends as well.
bool QuitPosted();

// Counts of the loop for the idle-cost benchmark and tests.
struct PumpStats {
  uint64_t wakeups = 0;
  uint64_t frames = 0;
  uint64_t eventsDelivered = 0;
};
PumpStats CurrentPumpStats();

}  // namespace crl::ui
