#pragma once

namespace rhv::media {

// Milliseconds of render time per unit of the preview queues' frame cost estimates,
// process-wide; the program renderer calibrates it by timing an effect on its device. Stored and
// true for 0.1 to 512, else false with the old value kept.
bool SetEffectCostFactor(double factor);
double EffectCostFactor();  // 4 until calibrated

}  // namespace rhv::media
