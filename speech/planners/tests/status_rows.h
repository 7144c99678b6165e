#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace rhv::project::commands::testing {

// One row of a plan's status table: the code, its name and its message.
struct StatusRow {
  std::int32_t code;
  std::string_view name;
  std::u16string_view text;
};

// Every row's code answers its name and message.
template <typename Status, typename NameOf, typename TextOf>
void ExpectStatusTable(std::span<const StatusRow> rows, NameOf nameOf, TextOf textOf) {
  for (const StatusRow& row : rows) {
    const auto status = static_cast<Status>(row.code);
    EXPECT_EQ(nameOf(status), row.name) << row.code;
    EXPECT_EQ(textOf(status), row.text) << row.code;
  }
}

}  // namespace rhv::project::commands::testing
