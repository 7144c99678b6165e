// The checker against an independent implementation: python3-jsonschema's draft 4 validator,
// whose "integer" refuses 2.0 as ours does (later drafts accept it). Every case must pass or fail
// in both alike.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "automation/schema/tests/schema_test_json.h"
#include "automation/schema/tool_schema.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"

namespace crl::automation {
namespace {

using platform::Json;

constexpr const char* kValidator = R"(
import json, sys
import jsonschema
cases = json.load(open(sys.argv[1]))
wrong = [i for i, c in enumerate(cases)
         if jsonschema.Draft4Validator(c["schema"]).is_valid(c["instance"]) != c["ours"]]
print(json.dumps(wrong))
sys.exit(1 if wrong else 0)
)";

TEST(JsonSchemaCrossCheck, PassAndFailAgreeWithDraft4) {
  Json properties = Json::MakeObject();
  properties.Set("name", StringSchema());
  properties.Set("mode", EnumSchema({"png", "pipe"}));
  properties.Set("width", IntegerSchema(1, 64));
  properties.Set("scale", NumberSchema(0.5, 4.0));
  properties.Set("flag", BooleanSchema());
  properties.Set("ids", ArraySchema(IntegerSchema(0), 1, 3, true));
  properties.Set("tags", ArraySchema(StringSchema(), 0));
  const Json schema = ObjectSchema(properties, {"name"});
  const char* instances[] = {
      R"({"name":"a"})",
      R"({})",
      R"([])",
      R"(null)",
      R"({"name":"a","other":1})",
      R"({"name":1})",
      R"({"name":"a","mode":"png"})",
      R"({"name":"a","mode":"PNG"})",
      R"({"name":"a","width":1})",
      R"({"name":"a","width":64})",
      R"({"name":"a","width":0})",
      R"({"name":"a","width":65})",
      R"({"name":"a","width":2.0})",
      R"({"name":"a","width":2.5})",
      R"({"name":"a","width":true})",
      R"({"name":"a","scale":0.5})",
      R"({"name":"a","scale":4})",
      R"({"name":"a","scale":0.49})",
      R"({"name":"a","scale":4.01})",
      R"({"name":"a","scale":"2"})",
      R"({"name":"a","flag":false})",
      R"({"name":"a","flag":0})",
      R"({"name":"a","ids":[1]})",
      R"({"name":"a","ids":[]})",
      R"({"name":"a","ids":[1,2,3,4]})",
      R"({"name":"a","ids":[1,1]})",
      R"({"name":"a","ids":[1,-1]})",
      R"({"name":"a","ids":"1"})",
      R"({"name":"a","tags":[]})",
      R"({"name":"a","tags":["x",{}]})",
  };
  // Written by hand: the JSON writer would turn 2.0 into 2, which is the case that matters.
  std::string cases = "[";
  for (const char* text : instances) {
    if (cases.size() > 1) cases += ",";
    const bool ours = CheckObjectAgainstSchema(schema, Parse(text), "arguments");
    cases += R"({"schema":)" + schema.Dump(0) + R"(,"instance":)" + text + R"(,"ours":)" +
             (ours ? "true" : "false") + "}";
  }
  cases += "]";
  platform::testing::TempFolder folder("crl-jsonschema");
  std::ofstream(folder / "cases.json") << cases;
  const auto run =
      platform::testing::RunTool({"python3", "-c", kValidator, (folder / "cases.json").string()});
  if (run.output.find("No module named 'jsonschema'") != std::string::npos) {
    GTEST_SKIP() << "python3-jsonschema is not installed (scripts/install-deps.sh installs it)";
  }
  EXPECT_EQ(run.exit_code, 0) << "cases that disagree: " << run.output;
}

}  // namespace
}  // namespace crl::automation
