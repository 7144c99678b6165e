#include "media/previews/effect_cost_factor.h"

#include <atomic>

namespace rhv::media {
namespace {

std::atomic<double> costFactor{4.0};

}  // namespace

bool SetEffectCostFactor(double factor) {
  if (!(factor >= 0.1 && factor <= 512.0)) return false;
  costFactor.store(factor);
  return true;
}

double EffectCostFactor() { return costFactor.load(); }

}  // namespace rhv::media
