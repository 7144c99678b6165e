#pragma once

#include <string>

#include "platform/json/json.h"

namespace crl::automation {

// One entry of a tool table. When more than one mode flag is set, the host's dispatch order
// (off-thread, prepared, deferred) decides.
struct ToolDefinition {
  std::string name;
  std::string title;
  std::string description;
  platform::Json inputSchema = platform::Json::MakeObject();
  bool readOnlyHint = false;
  bool idempotentHint = false;
  bool destructiveHint = false;
  bool offThread = false;
  bool prepared = false;
  bool deferred = false;
};

}  // namespace crl::automation
