#pragma once

#include <cstdint>
#include <string>

namespace rhv::exporting {

// Loudness normalisation of an export's sound.
struct LoudnessSettings {
  bool enabled = false;
  std::int32_t standard = 0;    // 0 ATSC A/85, 1 EBU R128, 2 ITU BS.1770-3 with its own target
  double customTarget = -24.0;  // LUFS, standard 2 only
  bool limiterEnabled = false;
  double limiterCeiling = -2.0;   // dBTP
  double limiterAttackMs = 10.0;  // look-ahead
  double limiterReleaseMs = 100.0;
  bool writeReport = false;
  std::u16string reportFolder;  // empty: the output's folder

  // -24 for ATSC, -23 for EBU, the custom target for ITU (other standards count as ATSC).
  double TargetLufs() const;
};

// What the loudness pass measured of the normalised sound; the values before it runs are the
// defaults here.
struct LoudnessReport {
  double targetLufs = -24.0;
  double integratedLufs = -99.0;
  double loudnessRangeLu = 0.0;
  double maximumTruePeakDbtp = -99.0;
  std::int32_t sampleRate = 0;
  std::int32_t channels = 0;
  std::int64_t sampleFrames = 0;
};

}  // namespace rhv::exporting
