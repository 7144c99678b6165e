#include "automation/results/interface_tool_definitions.h"

#include <gtest/gtest.h>

namespace crl::ui::choreo {
namespace {

TEST(InterfaceToolDefinitions, ElevenIdempotentSynchronousToolsInCatalogueOrder) {
  const auto tools = ChoreographyToolDefinitions();
  const char* names[] = {"choreo_schema", "choreo_load", "choreo_play", "choreo_pause",
                         "choreo_seek",   "choreo_step", "choreo_stop", "choreo_status",
                         "choreo_record", "ui_find",     "ui_tree"};
  const bool readOnly[] = {true, false, false, false, false, false, false, true, false, true, true};
  ASSERT_EQ(tools.size(), std::size(names));
  for (std::size_t i = 0; i < tools.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(tools[i].name, names[i]);
    EXPECT_EQ(tools[i].readOnlyHint, readOnly[i]);
    EXPECT_TRUE(tools[i].idempotentHint);
    EXPECT_FALSE(tools[i].destructiveHint || tools[i].offThread || tools[i].prepared ||
                 tools[i].deferred);
    EXPECT_FALSE(tools[i].title.empty());
    EXPECT_FALSE(tools[i].inputSchema.Member("additionalProperties").BoolOr(true));
    EXPECT_TRUE(IsChoreographyTool(names[i]));
  }
  EXPECT_FALSE(IsChoreographyTool("Choreo_schema"));
  EXPECT_EQ(tools[8].inputSchema.Member("required").Item(0).StringOr(""), "out_dir");
  EXPECT_EQ(tools[5].inputSchema.Member("properties").Member("frames").Member("minimum").IntOr(0),
            -100000);
}

TEST(InterfaceToolDefinitions, NoDesktopInspectionInThisBuild) {
  EXPECT_TRUE(automation::DesktopToolDefinitions().empty());
  EXPECT_TRUE(automation::IsDesktopStateTool("desktop_state"));
  EXPECT_EQ(automation::DesktopStateJson().Member("reason").StringOr(""),
            "Desktop environment inspection is not available in this build.");
  EXPECT_FALSE(automation::DesktopStateJson().Member("available").BoolOr(true));
}

}  // namespace
}  // namespace crl::ui::choreo
