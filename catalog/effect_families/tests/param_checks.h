#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "project/records/effect.h"

namespace rhv::project::testing {

inline std::string Utf8(std::u16string_view text) {
  return std::string(text.begin(), text.end());  // the names are ASCII
}

// The bit a choice's present value selects, or -1.
inline int SelectedBit(const EffectParam& choice) {
  const auto v = static_cast<std::int64_t>(choice.value.constant + 0.5);
  return v >= 0 && v <= 63 ? static_cast<int>(v) : -1;
}

// The choice that the masks refer to: the flagged one, else the first choice whose value
// selects a bit.
inline const EffectParam* GatingChoice(const std::vector<EffectParam>& params) {
  for (const EffectParam& p : params) {
    if (p.gating) return &p;
  }
  for (const EffectParam& p : params) {
    if (p.kind == EffectParamKind::Choice && SelectedBit(p) >= 0) return &p;
  }
  return nullptr;
}

// Whether the Inspector shows the parameter with the choices at their present values.
inline bool Applies(const std::vector<EffectParam>& params, const EffectParam& param) {
  if (param.appliesToChoiceMask == 0) return true;
  const EffectParam* gate = GatingChoice(params);
  const int bit = gate ? SelectedBit(*gate) : -1;
  return bit >= 0 && ((param.appliesToChoiceMask >> bit) & 1u) != 0;
}

// Unique names, every default within its range and equal to the starting value, sensible steps,
// choices whose range follows their names, at most one gating choice and masks that name only
// values the gating choice has.
inline void ExpectWellFormed(const std::vector<EffectParam>& params, const std::string& what) {
  std::set<std::u16string> names;
  int gatingCount = 0;
  for (const EffectParam& p : params) {
    const std::string label = what + " / " + Utf8(p.name);
    EXPECT_FALSE(p.name.empty()) << label;
    EXPECT_TRUE(names.insert(p.name).second) << label << " repeats";
    EXPECT_LE(p.minimum, p.defaultValue) << label;
    EXPECT_LE(p.defaultValue, p.maximum) << label;
    EXPECT_EQ(p.value.constant, p.defaultValue) << label;
    EXPECT_TRUE(p.value.keys.empty()) << label;
    EXPECT_GT(p.step, 0) << label;
    if (p.kind == EffectParamKind::Choice) {
      EXPECT_FALSE(p.options.empty()) << label;
      EXPECT_EQ(p.maximum + 1, static_cast<double>(p.options.size())) << label;
      EXPECT_EQ(p.step, 1) << label;
    } else {
      EXPECT_TRUE(p.options.empty()) << label;
    }
    if (p.gating) {
      ++gatingCount;
      EXPECT_EQ(p.kind, EffectParamKind::Choice) << label;
    }
    if (p.toggle) {
      EXPECT_EQ(p.minimum, 0) << label;
      EXPECT_EQ(p.maximum, 1) << label;
    }
  }
  EXPECT_LE(gatingCount, 1) << what;
  const EffectParam* gate = GatingChoice(params);
  for (const EffectParam& p : params) {
    if (p.appliesToChoiceMask == 0) continue;
    ASSERT_NE(gate, nullptr) << what << " masks without a choice";
    EXPECT_NE(&p, gate) << what;
    EXPECT_LE(std::bit_width(p.appliesToChoiceMask), static_cast<int>(gate->options.size()))
        << what << " / " << Utf8(p.name) << " names a choice that does not exist";
  }
}

// A copy, so that it may be taken from a list made on the spot.
inline EffectParam Param(const std::vector<EffectParam>& params, std::u16string_view name) {
  for (const EffectParam& p : params) {
    if (p.name == name) return p;
  }
  ADD_FAILURE() << "no parameter " << Utf8(name);
  return {};
}

inline std::vector<std::u16string> Names(const std::vector<EffectParam>& params) {
  std::vector<std::u16string> names;
  for (const EffectParam& p : params)
    names.push_back(p.name);
  return names;
}

}  // namespace rhv::project::testing
