#include "gpu/software/memory_budget.h"

#include <unistd.h>

#include <utility>

namespace crl::gpu::soft {

MemoryBudget& MemoryBudget::Process() {
  static MemoryBudget* budget = new MemoryBudget();  // outlives every static resource holder
  return *budget;
}

MemoryBudget::MemoryBudget() : budget_(DefaultBudget()) {}

std::uint64_t MemoryBudget::DefaultBudget() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return std::uint64_t{4} << 30;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 2;
}

bool MemoryBudget::Reserve(std::uint64_t bytes) {
  std::uint64_t used = usage_.load(std::memory_order_relaxed);
  for (;;) {
    const std::uint64_t limit = budget_.load(std::memory_order_relaxed);
    if (bytes > limit || used > limit - bytes) return false;
    if (usage_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed)) return true;
  }
}

void MemoryBudget::Release(std::uint64_t bytes) {
  usage_.fetch_sub(bytes, std::memory_order_relaxed);
}

void MemoryBudget::SetBudget(std::uint64_t bytes) {
  budget_.store(bytes == 0 ? DefaultBudget() : bytes, std::memory_order_relaxed);
}

MemoryReservation::MemoryReservation(std::uint64_t bytes) : bytes_(bytes) {
  held_ = MemoryBudget::Process().Reserve(bytes);
}

MemoryReservation::~MemoryReservation() {
  if (held_) MemoryBudget::Process().Release(bytes_);
}

MemoryReservation::MemoryReservation(MemoryReservation&& other) noexcept
    : bytes_(std::exchange(other.bytes_, 0)), held_(std::exchange(other.held_, false)) {}

MemoryReservation& MemoryReservation::operator=(MemoryReservation&& other) noexcept {
  if (this != &other) {
    if (held_) MemoryBudget::Process().Release(bytes_);
    bytes_ = std::exchange(other.bytes_, 0);
    held_ = std::exchange(other.held_, false);
  }
  return *this;
}

}  // namespace crl::gpu::soft
