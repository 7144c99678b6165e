#pragma once

#include <string>
#include <string_view>

#include "platform/identity/app_identity.h"

namespace crl::automation {

// The Markdown text of the "Configure MCP and Agents" dialog: how to connect an AI agent to the
// running application through the bridge, with the bridge's real path and the session file's
// location filled in. Always produced: missing identity values fall back to "this application"
// and "crl".
std::u16string BuildAgentSkillDocument();

// The fixed description paragraphs for the application of that short name; a short name of none
// of the suite's applications gets the generic paragraph.
std::u16string AppDescriptionForAgents(std::string_view shortName);

// The bridge's file name: the short name ("crl" when empty) followed by "-cli".
std::u16string BridgeExecutableName(const ui::AppIdentity& identity);
// The bridge beside the running program; the name alone when the program's own path is unknown.
std::u16string BridgeExecutablePath(const ui::AppIdentity& identity);

// The session file's real path; when the data folder cannot be determined, where it would be
// under the default data folder.
std::u16string SessionFileLocationText();

// A backslash before every backslash and every double quote, nothing else changed.
std::u16string EscapeJsonText(std::u16string_view text);

}  // namespace crl::automation
