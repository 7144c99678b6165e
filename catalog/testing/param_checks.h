#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "project/records/effect.h"
#include "project/records/gradient.h"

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
inline bool ParamIsShown(const std::vector<EffectParam>& params, const EffectParam& param) {
  if (param.appliesToChoiceMask == 0) return true;
  const EffectParam* gate = GatingChoice(params);
  const int bit = gate ? SelectedBit(*gate) : -1;
  return bit >= 0 && ((param.appliesToChoiceMask >> bit) & 1u) != 0;
}

// A default gradient the gradient editor and the file reader accept: unique stop ids that are not
// 0, no more stops than a file may hold, offsets within 0..100, colours within 0..1 and
// opacities within 0..100, every value a constant.
inline void ExpectUsableGradient(const Gradient& gradient, const std::string& what) {
  EXPECT_LE(gradient.colorStops.size(), kMaxGradientStops) << what;
  EXPECT_LE(gradient.opacityStops.size(), kMaxGradientStops) << what;
  std::set<std::uint64_t> ids;
  for (std::uint64_t id : gradient.StopIds()) {
    EXPECT_NE(id, 0u) << what;
    EXPECT_TRUE(ids.insert(id).second) << what << " repeats stop id " << id;
  }
  auto expectIn = [&](const Curve& curve, double low, double high) {
    EXPECT_TRUE(curve.keys.empty()) << what;
    EXPECT_GE(curve.constant, low) << what;
    EXPECT_LE(curve.constant, high) << what;
  };
  for (const GradientColorStop& stop : gradient.colorStops) {
    expectIn(stop.offset, 0, 100);
    expectIn(stop.red, 0, 1);
    expectIn(stop.green, 0, 1);
    expectIn(stop.blue, 0, 1);
    expectIn(stop.midpoint, 0, 100);
  }
  for (const GradientOpacityStop& stop : gradient.opacityStops) {
    expectIn(stop.offset, 0, 100);
    expectIn(stop.alpha, 0, 100);
    expectIn(stop.midpoint, 0, 100);
  }
}

// Unique names, every default within its range and equal to the starting value, sensible steps,
// choices whose range follows their names, usable default gradients, at most one gating choice and
// masks that name only values the gating choice has. Choices step by one option unless the list
// stores another step for them (the captions effect keeps 0).
inline void ExpectWellFormed(const std::vector<EffectParam>& params, const std::string& what,
                             double choiceStep = 1) {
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
    if (p.kind == EffectParamKind::Choice) {
      EXPECT_FALSE(p.options.empty()) << label;
      EXPECT_EQ(p.maximum + 1, static_cast<double>(p.options.size())) << label;
      EXPECT_EQ(p.step, choiceStep) << label;
    } else {
      EXPECT_GT(p.step, 0) << label;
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
    if (p.kind == EffectParamKind::Gradient) ExpectUsableGradient(p.gradient, label);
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

// The range, step and display of a number parameter, for tables of expected rows.
struct NumberRow {
  double defaultValue, minimum, maximum, step;
  bool percent, degrees;
  std::u16string_view unit;
};

inline void ExpectNumberRow(const EffectParam& p, const NumberRow& row, const std::string& label) {
  EXPECT_EQ(p.kind, EffectParamKind::Number) << label;
  EXPECT_EQ(p.defaultValue, row.defaultValue) << label;
  EXPECT_EQ(p.minimum, row.minimum) << label;
  EXPECT_EQ(p.maximum, row.maximum) << label;
  EXPECT_EQ(p.step, row.step) << label;
  EXPECT_EQ(p.percent, row.percent) << label;
  EXPECT_EQ(p.degrees, row.degrees) << label;
  EXPECT_EQ(p.unit, row.unit) << label;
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
