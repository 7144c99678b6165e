#pragma once

#include <gtest/gtest.h>

#include <string>

#include "project/animation/curve.h"

namespace rhv::project {

// Expects an unkeyed curve holding exactly `value`; `what` names it in a failure.
inline void ExpectConstant(const Curve& curve, double value, const std::string& what) {
  EXPECT_TRUE(curve.keys.empty()) << what;
  EXPECT_EQ(curve.constant, value) << what;
}

}  // namespace rhv::project
