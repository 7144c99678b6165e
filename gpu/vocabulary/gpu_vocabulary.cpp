#include "gpu/vocabulary/gpu_vocabulary.h"

namespace crl::gpu {

MemoryPressure PressureOf(const MemoryInfo& memory) {
  if (memory.localBudget == 0) return MemoryPressure::None;
  const double ratio =
      static_cast<double>(memory.localUsage) / static_cast<double>(memory.localBudget);
  if (ratio >= 0.85) return MemoryPressure::Critical;
  if (ratio >= 0.80) return MemoryPressure::Trimming;
  if (ratio >= 0.70) return MemoryPressure::Soft;
  return MemoryPressure::None;
}

bool BudgetAllows(BudgetClass budgetClass, std::uint64_t usage, std::uint64_t requestBytes,
                  std::uint64_t budget) {
  if (budgetClass == 0 || budget == 0) return true;
  if (budgetClass >= 5) return false;
  const double threshold = budgetClass <= 2 ? 0.85 : budgetClass == 3 ? 0.80 : 0.70;
  const double ratio = (static_cast<double>(requestBytes) + static_cast<double>(usage)) /
                       static_cast<double>(budget);
  return threshold > ratio;
}

}  // namespace crl::gpu
