#include "gpu/software/pixel_rows.h"

#include <cpuid.h>

#include <array>
#include <atomic>
#include <cmath>

#include "gpu/software/half.h"

namespace crl::gpu::soft {

// Defined in pixel_rows_x86_64_v3.cpp; called only when the machine has that level.
void LoadRowX86V3(Format format, const void* source, std::uint32_t count, Float4* destination);
void StoreRowX86V3(Format format, const Float4* source, std::uint32_t count, void* destination);
void BlendOverRowX86V3(const Float4* source, std::uint32_t count, Float4* destination);
bool BlendOverIntoRowX86V3(Format format, const Float4* source, std::uint32_t count, void* row);
void BlendOverBytesRowX86V3(const void* source, std::uint32_t count, void* row);

namespace {

struct RowKernels {
  void (*load)(Format, const void*, std::uint32_t, Float4*);
  void (*store)(Format, const Float4*, std::uint32_t, void*);
  void (*over)(const Float4*, std::uint32_t, Float4*);
  bool (*overInto)(Format, const Float4*, std::uint32_t, void*);
  void (*overBytes)(const void*, std::uint32_t, void*);
  bool x86v3;
};

const RowKernels kBaselineKernels{LoadRowBaseline, StoreRowBaseline, BlendOverRowBaseline,
                                  BlendOverIntoRowBaseline, BlendOverBytesRowBaseline, false};
const RowKernels kX86V3Kernels{LoadRowX86V3, StoreRowX86V3, BlendOverRowX86V3,
                               BlendOverIntoRowX86V3, BlendOverBytesRowX86V3, true};

// The set in use: the machine's best from the first call on, unless tests chose the other.
std::atomic<const RowKernels*>& ChosenKernels() {
  static std::atomic<const RowKernels*> chosen{MachineHasX86V3() ? &kX86V3Kernels
                                                                 : &kBaselineKernels};
  return chosen;
}

const RowKernels& Kernels() {
  return *ChosenKernels().load(std::memory_order_relaxed);
}

const std::array<float, 65536>& HalfTable() {
  static const auto* table = [] {
    auto* values = new std::array<float, 65536>();
    for (std::uint32_t i = 0; i < 65536; ++i)
      (*values)[i] = HalfToFloat(static_cast<std::uint16_t>(i));
    return values;
  }();
  return *table;
}

}  // namespace

void LoadRow(Format format, const void* source, std::uint32_t count, Float4* destination) {
  Kernels().load(format, source, count, destination);
}

void StoreRow(Format format, const Float4* source, std::uint32_t count, void* destination) {
  Kernels().store(format, source, count, destination);
}

void BlendOverRow(const Float4* source, std::uint32_t count, Float4* destination) {
  Kernels().over(source, count, destination);
}

bool BlendOverIntoRow(Format format, const Float4* source, std::uint32_t count, void* row) {
  return Kernels().overInto(format, source, count, row);
}

void BlendOverBytesRow(const void* source, std::uint32_t count, void* row) {
  Kernels().overBytes(source, count, row);
}

bool RowKernelsUseX86V3() {
  return Kernels().x86v3;
}

bool UseX86V3RowKernels(bool use) {
  if (use && !MachineHasX86V3()) return false;
  ChosenKernels().store(use ? &kX86V3Kernels : &kBaselineKernels, std::memory_order_relaxed);
  return true;
}

bool MachineHasX86V3() {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  const bool fma = (ecx & (1u << 12)) != 0;
  const bool movbe = (ecx & (1u << 22)) != 0;
  const bool osxsave = (ecx & (1u << 27)) != 0;
  const bool avx = (ecx & (1u << 28)) != 0;
  const bool f16c = (ecx & (1u << 29)) != 0;
  if (!(fma && movbe && osxsave && avx && f16c)) return false;
  // The system must save the vector registers: XCR0 bits 1 (SSE) and 2 (AVX).
  unsigned xcr0Low = 0;
  unsigned xcr0High = 0;
  __asm__ volatile("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
  if ((xcr0Low & 0x6u) != 0x6u) return false;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  const bool avx2 = (ebx & (1u << 5)) != 0;
  const bool bmi1 = (ebx & (1u << 3)) != 0;
  const bool bmi2 = (ebx & (1u << 8)) != 0;
  return avx2 && bmi1 && bmi2;
}

float HalfToFloatFast(std::uint16_t half) {
  return HalfTable()[half];
}

float SrgbToLinear(float value) {
  const float v = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
  if (v <= 0.04045f) return v / 12.92f;
  return std::pow((v + 0.055f) / 1.055f, 2.4f);
}

float LinearToSrgb(float value) {
  const float v = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
  if (v <= 0.0031308f) return v * 12.92f;
  return 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

}  // namespace crl::gpu::soft
