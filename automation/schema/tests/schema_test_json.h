#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/json/json.h"

namespace crl::automation {

// The JSON value of a text the test writes out, which must parse.
inline platform::Json Parse(const std::string& text) {
  platform::Json value;
  EXPECT_TRUE(platform::Json::Parse(text, &value)) << text;
  return value;
}

}  // namespace crl::automation
