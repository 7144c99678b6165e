#include <gtest/gtest.h>

#include <string>

#include "automation/choreography/plan.h"

namespace crl::ui::choreo {
namespace {

std::vector<std::string> Lint(const std::string& cues) {
  const ReadResult read = ReadText(R"({"fps":30,"cues":)" + cues + "}", {}, {});
  EXPECT_TRUE(read.ok) << (read.errors.empty() ? "" : read.errors[0]);
  return LintPlan(Compile(read.document));
}

TEST(PlanLint, FindingsInRuleOrder) {
  const std::string shortTake =
      "shorter than three seconds reads as a glitch rather than as a move";
  const struct {
    std::string cues;
    std::vector<std::string> findings;
  } cases[] = {
      {R"([{"show":"x","at":2}])", {shortTake}},
      {R"([{"show":"x","at":3}])", {}},
      {R"([{"show":"x","at":8}])", {}},
      {R"([{"show":"x","at":9}])",
       {"longer than eight seconds, which is past what a loop holds",
        "this take is longer than a loop holds; consider splitting it"}},
      {R"([{"lift":"panel:a"},{"settle":"panel:a"},{"show":"end","at":3.5}])", {}},
      {R"([{"move":"panel:a","scale":1.2,"for":0.5,"ease":"linear"},{"move":"panel:a","scale":1,"for":0.5,"ease":"linear"},{"show":"end","at":3.5}])",
       {"panel:a grows past the cap, where a panel stops reading as itself"}},
      {R"([{"move":"panel:a","scale":0.5,"for":0.5,"ease":"linear"},{"move":"panel:a","scale":1,"for":0.5,"ease":"linear"},{"show":"end","at":3.5}])",
       {}},
      {R"([{"move":"panel:a","rotation":-4,"for":0.5,"ease":"linear"},{"move":"panel:a","rotation":0,"for":0.5,"ease":"linear"},{"show":"end","at":3.5}])",
       {"panel:a tilts past the cap"}},
      {R"([{"move":"panel:a","rotation":3,"for":0.5,"ease":"linear","anticipate":0},{"move":"panel:a","rotation":0,"for":0.5,"ease":"linear","anticipate":0},{"show":"end","at":3.5}])",
       {}},
      {R"([{"move":"panel:a","x":100,"y":50},{"show":"end","at":3.5}])",
       {"panel:a ends on a different x than it started, so a loop jumps"}},
      {R"([{"move":"panel:a","opacity":0,"for":0,"ease":"linear"},{"move":"panel:a","opacity":1,"x":50,"ease":"linear"},{"move":"panel:a","opacity":0,"ease":"linear"},{"show":"end","at":3.5}])",
       {}},
      {R"([{"move":"panel:a","opacity":0,"for":0,"ease":"linear"},{"move":"panel:a","opacity":1,"for":0.5,"ease":"linear"},{"show":"end","at":3.5}])",
       {"panel:a ends on a different opacity than it started, so a loop jumps"}},
      {R"([{"camera":1.3},{"show":"end","at":3.5}])",
       {"camera ends on a different scale than it started, so a loop jumps"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.cues);
    EXPECT_EQ(Lint(test.cues), test.findings);
  }
}

TEST(PlanLint, AClickBeforeThePointerTravelledIsReportedOnce) {
  const std::string finding =
      "a click before the pointer has travelled anywhere; the cursor will appear rather than "
      "arrive";
  const auto findings =
      Lint(R"([{"click":"element:a"},{"click":"element:b"},{"show":"end","at":3.5}])");
  EXPECT_EQ(std::count(findings.begin(), findings.end(), finding), 1);
  const auto travelled =
      Lint(R"([{"pointer":"element:a"},{"click":"element:a"},{"show":"end","at":3.5}])");
  EXPECT_EQ(std::count(travelled.begin(), travelled.end(), finding), 0);
}

}  // namespace
}  // namespace crl::ui::choreo
