#include "app/identity/app_identity_config.h"

#include <utility>

#include "platform/identity/app_identity.h"

namespace rhv::app {
namespace {

// Handed to every automation client on connect; the trailing space is part of the text.
constexpr const char* kAgentInstructions =
    "Read rhv://agent/guide before planning an editing workflow. It classifies every tool, "
    "explains when to prefer it, and includes deterministic recipes for quick cuts, trailers, "
    "dialogue edits, beat-driven promos, music visualizers, and custom Lottie graphics. Query "
    "rhv://editor/smart-clips and rhv://help/creative-reference instead of guessing a Graphic, "
    "backdrop, particle, title motion, effect, look, transition, parameter, or preset behavior. "
    "For custom motion graphics, vector typography, and animation, write Bodymovin JSON, call "
    "inspect_lottie, correct every relevant skipped feature, then pass the same lottie_json body "
    "to add_lottie for one undoable placement. Use Lottie text when typography belongs to the "
    "vector scene; use add_title or set_captions when words must stay ordinary editable titles or "
    "captions. Import file-based Lottie and SVG through import_media so file work stays off the "
    "UI thread. rhv://help/book contains the complete in-app Help book. Read "
    "rhv://editor/sequence after edits for the active sequence's authored clips, titles, "
    "graphics, effects, transitions, and keyframes. Use stable IDs from project_state, "
    "list_media, and sequence_state. Times are int64 ticks at 254016000000 per second; seconds "
    "are convenient input, but ticks are the round-trip identity. Edits are undoable in the open "
    "RHV application and share the user's history. ";

}  // namespace

void ConfigureAppIdentity() {
  crl::ui::AppIdentity identity = crl::ui::MakeDefaultAppIdentity();
  identity.windowClass = u"RHV.Window";
  identity.appName = u"RHV";
  identity.displayName = u"Reelhaven";
  identity.settingsFileName = u"settings.json";
  identity.workspacesFileName = u"workspaces.json";
  identity.libraryFileName = u"library.json";
  identity.folderGrantsTag = "RHVFOLDERGRANTS";
  identity.automationId = "rhv";
  identity.version = "6.14.0.0";
  identity.agentInstructions = kAgentInstructions;
  crl::ui::SetAppIdentity(std::move(identity));
}

}  // namespace rhv::app
