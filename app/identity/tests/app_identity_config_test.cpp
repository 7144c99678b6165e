#include "app/identity/app_identity_config.h"

#include <gtest/gtest.h>

#include "platform/identity/app_identity.h"

namespace rhv::app {
namespace {

TEST(ConfigureAppIdentityTest, InstallsTheEditorIdentity) {
  const crl::ui::AppIdentity saved = crl::ui::CurrentAppIdentity();
  ConfigureAppIdentity();
  const crl::ui::AppIdentity identity = crl::ui::CurrentAppIdentity();
  crl::ui::SetAppIdentity(saved);

  EXPECT_EQ(identity.windowClass, u"RHV.Window");
  EXPECT_EQ(identity.appName, u"RHV");
  EXPECT_EQ(identity.displayName, u"Reelhaven");
  EXPECT_EQ(identity.settingsFileName, u"settings.json");
  EXPECT_EQ(identity.workspacesFileName, u"workspaces.json");
  EXPECT_EQ(identity.libraryFileName, u"library.json");
  EXPECT_EQ(identity.folderGrantsTag, "RHVFOLDERGRANTS");
  EXPECT_EQ(identity.automationId, "rhv");
  EXPECT_EQ(identity.version, "6.14.0.0");
  EXPECT_EQ(
      identity.agentInstructions,
      "Read rhv://agent/guide before planning an editing workflow. It classifies every tool, "
      "explains when to prefer it, and includes deterministic recipes for quick cuts, trailers, "
      "dialogue edits, beat-driven promos, music visualizers, and custom Lottie graphics. Query "
      "rhv://editor/smart-clips and rhv://help/creative-reference instead of guessing a Graphic, "
      "backdrop, particle, title motion, effect, look, transition, parameter, or preset behavior. "
      "For custom motion graphics, vector typography, and animation, write Bodymovin JSON, call "
      "inspect_lottie, correct every relevant skipped feature, then pass the same lottie_json "
      "body to add_lottie for one undoable placement. Use Lottie text when typography belongs to "
      "the vector scene; use add_title or set_captions when words must stay ordinary editable "
      "titles or captions. Import file-based Lottie and SVG through import_media so file work "
      "stays off the UI thread. rhv://help/book contains the complete in-app Help book. Read "
      "rhv://editor/sequence after edits for the active sequence's authored clips, titles, "
      "graphics, effects, transitions, and keyframes. Use stable IDs from project_state, "
      "list_media, and sequence_state. Times are int64 ticks at 254016000000 per second; "
      "seconds are convenient input, but ticks are the round-trip identity. Edits are undoable "
      "in the open RHV application and share the user's history. ");
}

}  // namespace
}  // namespace rhv::app
