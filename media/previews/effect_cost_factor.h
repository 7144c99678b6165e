#pragma once

namespace rhv::media {

// How much slower effects run on this machine than on the reference one, process-wide; the
// preview queues scale their effect cost estimates by it. Stored and true for 0.1 to 512, else
// false with the old value kept.
bool SetEffectCostFactor(double factor);
double EffectCostFactor();  // 1 until set

}  // namespace rhv::media
