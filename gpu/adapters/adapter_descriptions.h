#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gpu/vocabulary/gpu_vocabulary.h"

namespace crl::gpu {

// One physical GPU as the graphics-adapter menus offer it: its representative adapter, every
// LUID that belongs to it, and texts that tell it apart from the others.
struct AdapterChoice {
  std::uint64_t luid = 0;
  std::vector<std::uint64_t> memberLuids;
  std::u16string name;
  std::u16string label;
  std::u16string menuLabel;
  std::u16string details;
  bool discrete = false;
};

// Groups the enumerated adapters (software adapters and LUID 0 left out) into one choice per
// GPU, in order of first appearance.
std::vector<AdapterChoice> BuildAdapterChoices(const std::vector<AdapterInfo>& adapters);
// Drops trade marks and the "GeForce"/"Radeon" words after the vendor, and collapses blanks.
std::string CleanAdapterName(const std::string& name);
// "name (Kind), driver 1.2.3.4, FL 12_1, SM 6.6, binding tier 3", and ", UMA" and
// ", system graphics runtime" where they apply.
std::string DescribeAdapter(const AdapterCapabilities& capabilities);
// Why the adapter falls short of the runtime's minimum, one sentence a reason; empty when it
// does not.
std::vector<std::string> RequirementFailures(const AdapterCapabilities& capabilities);
std::uint32_t BytesPerPixel(TextureFormat format);
const char* QueueKindName(QueueKind kind);
const char* MemoryPressureName(MemoryPressure pressure);

}  // namespace crl::gpu
