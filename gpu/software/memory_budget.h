#pragma once

#include <atomic>
#include <cstdint>

namespace crl::gpu::soft {

// What stands in for video memory: every texture and buffer of the software device is RAM,
// counted against one budget for the whole process.
class MemoryBudget {
 public:
  static MemoryBudget& Process();

  // False (and nothing counted) when the bytes would take the usage past the budget.
  bool Reserve(std::uint64_t bytes);
  void Release(std::uint64_t bytes);

  std::uint64_t Usage() const { return usage_.load(std::memory_order_relaxed); }
  std::uint64_t Budget() const { return budget_.load(std::memory_order_relaxed); }
  // Tests lower the budget to reach the out-of-memory paths; 0 puts back the default (half
  // of the machine's memory).
  void SetBudget(std::uint64_t bytes);

  static std::uint64_t DefaultBudget();

 private:
  MemoryBudget();
  std::atomic<std::uint64_t> usage_{0};
  std::atomic<std::uint64_t> budget_;
};

// Bytes counted against the budget for as long as the object lives.
class MemoryReservation {
 public:
  MemoryReservation() = default;
  // Check `Held` to learn whether the reservation was granted.
  explicit MemoryReservation(std::uint64_t bytes);
  ~MemoryReservation();
  MemoryReservation(MemoryReservation&& other) noexcept;
  MemoryReservation& operator=(MemoryReservation&& other) noexcept;
  MemoryReservation(const MemoryReservation&) = delete;
  MemoryReservation& operator=(const MemoryReservation&) = delete;

  bool Held() const { return held_; }
  std::uint64_t Bytes() const { return bytes_; }

 private:
  std::uint64_t bytes_ = 0;
  bool held_ = false;
};

}  // namespace crl::gpu::soft
