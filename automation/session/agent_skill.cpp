#include "automation/session/agent_skill.h"

#include <filesystem>
#include <system_error>

#include "automation/session/session_file.h"
#include "platform/text/text_conversion.h"

namespace crl::automation {
namespace {

std::string ShortName(const ui::AppIdentity& identity) {
  return identity.automationId.empty() ? std::string("crl") : identity.automationId;
}

constexpr std::string_view kEditorDescription =
    "Reelhaven edits sequences of video, audio, titles and graphics. It does not composite a live "
    "capture, and it does not mix sources into one file while recording.\n"
    "\n"
    "Read rhv://agent/guide before planning an editing workflow: it classifies every tool and "
    "holds "
    "recipes. rhv://editor/sequence is the authored timeline after an edit. "
    "rhv://editor/smart-clips "
    "and rhv://help/creative-reference are the catalogues; do not guess parameter names that those "
    "resources list.\n"
    "\n"
    "Custom motion graphics, vectors and vector typography belong in Lottie. Author Bodymovin "
    "JSON, "
    "call inspect_lottie, correct the features it reports as skipped, then pass the same "
    "lottie_json body to add_lottie (one undo step, no file input or output on the interface "
    "thread). Import larger file-based JSON, dotLottie and SVG sources through import_media. Do "
    "not "
    "rasterise frames to PNG unless a still was asked for.\n"
    "\n"
    "Bodymovin 5.x documents carry v, fr, ip, op, w, h and layers. Shape and text layers, groups, "
    "transforms, solid and gradient fills and strokes, rectangles, ellipses, paths and "
    "constant-topology path morphs convert into editable graphics; text uses the \"RHV Graphic\" "
    "font family that the editor carries, with one text layer per independently moving word or "
    "glyph. Precomps, image layers, masks, mattes, trim paths, text animators, animated text "
    "documents, expressions, 3D and topology-changing morphs stay outside editable conversion. Use "
    "add_title for ordinary titles and set_captions for captions.\n"
    "\n"
    "Use the stable ids that project_state, list_media and sequence_state return. Times are 64-bit "
    "ticks at 254016000000 per second: seconds are convenient input, ticks identify times exactly. "
    "Edits are undoable and share the user's history. Prefer one precise tool over a chain of "
    "guesses.\n";

constexpr std::string_view kRendererDescription =
    "Orvento is the suite's render queue and transcoder; it reuses the editor's engine. A source "
    "is "
    "a file or an editor project, an output is a preset plus a destination, and watch folders "
    "enqueue what arrives in them.\n"
    "\n"
    "Inspect the queue first, add sources, attach outputs from the preset library, then start. "
    "Never invent a preset id: prefer list_presets and the queue state. A running encode can be "
    "paused or stopped; deleting a busy item is refused.\n"
    "\n"
    "Times follow the editor's tick clock when a sequence is the source. User files never go under "
    "the application's data folder. Caches are bounded and can be cleared.\n";

constexpr std::string_view kLibraryDescription =
    "Tamberly is an offline sound browser and manager. It indexes watched folders, plays sounds "
    "and "
    "stores tags, notes, favourites and colour. It does not edit waveforms; that is Quenlow.\n"
    "\n"
    "search_sounds is the usual first call; its limit is capped at 500. Asset ids are stable for "
    "the running library. Tags and notes go through the same annotation path as the window, and "
    "playback goes to the user's audio device.\n"
    "\n"
    "Its data folder is still named Larkmere from an earlier product name. The variable that "
    "relocates it is LARKMERE_DATA_DIR; TBY_DATA_DIR is not read.\n";

constexpr std::string_view kSoundEditorDescription =
    "Quenlow is a waveform and multitrack audio editor whose documents are audio files. Selections "
    "are sample-accurate, and times are 64-bit sample frames rather than editor ticks.\n"
    "\n"
    "list_documents and the focused document are the starting point. invoke_action runs the menu "
    "commands, but the named tools (open_file, save_document, fade, denoise, markers) are "
    "preferred. Destructive edits are undoable.\n"
    "\n"
    "It is not the sound library: a fused Tamberly window hosts both surfaces, while a standalone "
    "Quenlow has its own session file under its own data folder.\n";

constexpr std::string_view kRecorderDescription =
    "Sablewick records several video and audio sources at once, each to its own untouched file, "
    "and writes an editor sequence that aligns them. It does no live mixing and has no scene "
    "canvas.\n"
    "\n"
    "A take starts and stops immediately and cannot be undone; its files stay on disk even after a "
    "crash, and isolated sources become tracks. Prefer list_sources and the current setup before "
    "Record. A source that cannot capture says so instead of recording silence.\n"
    "\n"
    "Times are suite ticks at 254016000000 per second. Review plays a finished take, and Rebuild "
    "project reconstructs the sequence from the journal and the media files.\n";

constexpr std::string_view kGenericDescription =
    "This Corlane application exposes its productivity commands through MCP. Prefer tools/list and "
    "the handshake instructions over guessing names. Destructive work should go through the same "
    "commands the user can undo in the window.\n";

}  // namespace

std::u16string AppDescriptionForAgents(std::string_view shortName) {
  if (shortName == "rhv") return platform::WidenText(kEditorDescription);
  if (shortName == "orv") return platform::WidenText(kRendererDescription);
  if (shortName == "tby") return platform::WidenText(kLibraryDescription);
  if (shortName == "qnw") return platform::WidenText(kSoundEditorDescription);
  if (shortName == "sbw") return platform::WidenText(kRecorderDescription);
  return platform::WidenText(kGenericDescription);
}

std::u16string BridgeExecutableName(const ui::AppIdentity& identity) {
  return platform::WidenText(ShortName(identity) + "-cli");
}

std::u16string BridgeExecutablePath(const ui::AppIdentity& identity) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || program.empty() || !program.has_parent_path()) {
    return BridgeExecutableName(identity);
  }
  return platform::WidenText(
      (program.parent_path() / platform::NarrowText(BridgeExecutableName(identity))).string());
}

std::u16string SessionFileLocationText() {
  if (const auto path = AppSessionFilePath()) return platform::WidenText(path->string());
  return u"~/.local/share/" + ui::CurrentAppIdentity().appName + u"/" +
         platform::WidenText(kSessionFileName);
}

std::u16string EscapeJsonText(std::u16string_view text) {
  std::u16string escaped;
  escaped.reserve(text.size());
  for (const char16_t unit : text) {
    if (unit == u'\\' || unit == u'"') escaped.push_back(u'\\');
    escaped.push_back(unit);
  }
  return escaped;
}

std::u16string BuildAgentSkillDocument() {
  const ui::AppIdentity& identity = ui::CurrentAppIdentity();
  const std::u16string display =
      identity.displayName.empty() ? std::u16string(u"this application") : identity.displayName;
  const std::u16string shortName = platform::WidenText(ShortName(identity));
  const std::u16string bridge = BridgeExecutablePath(identity);
  std::u16string text;
  const auto line = [&text](std::u16string_view content = {}) {
    text += content;
    text += u'\n';
  };
  line(u"# Agent skill: " + display + u" (" + shortName + u")");
  line();
  line(
      u"Copy and paste these instructions into your favorite agent to connect to this "
      u"application.");
  line();
  line(u"You are helping a person who has " + display +
       u" open. Drive the running window through MCP. Do not invent a second copy of the project, "
       u"the library, or the take. If a tool fails with app_unavailable, the application is not "
       u"running; ask them to open it and retry.");
  line();
  line(u"## Connect on this Linux computer");
  line();
  line(
      u"The MCP server runs inside the open application. An MCP client never talks to that "
      u"process on a port. It launches the CLI bridge, which speaks MCP on stdin and stdout and "
      u"forwards each tools/call over a local authenticated channel.");
  line();
  line(u"CLI bridge on this machine:");
  line(bridge);
  line();
  line(u"Claude Code:");
  line();
  line(u"```");
  line(u"claude mcp add " + shortName + u" -- " + bridge + u" mcp");
  line(u"```");
  line();
  line(u"Grok:");
  line();
  line(u"```");
  line(u"grok mcp add " + shortName + u" -- " + bridge + u" mcp");
  line(u"```");
  line();
  line(u"Cursor, Claude Desktop, Codex, and other MCP hosts:");
  line();
  line(u"```json");
  line(u"{");
  line(u"  \"mcpServers\": {");
  line(u"    \"" + shortName + u"\": {");
  line(u"      \"command\": \"" + EscapeJsonText(bridge) + u"\",");
  line(u"      \"args\": [\"mcp\"]");
  line(u"    }");
  line(u"  }");
  line(u"}");
  line(u"```");
  line();
  line(
      u"tools/list works even before the window is open, because the bridge answers it from the "
      u"tool table it links. The first tools/call reads the session file and connects to the "
      u"running application.");
  line();
  line(u"Session file:");
  line(SessionFileLocationText());
  line();
  line(
      u"There is no URL, no TCP port, and no token to paste. A client that cannot read that file "
      u"cannot speak to the endpoint. Keep the application running while you work.");
  line();
  line(u"## What this application is");
  line();
  text += AppDescriptionForAgents(platform::NarrowText(shortName));
  line();
  if (!identity.agentInstructions.empty()) {
    line(u"Handshake instructions the server already publishes:");
    line();
    line(platform::WidenText(identity.agentInstructions));
    line();
  }
  line(u"## How to work");
  line();
  line(
      u"1. Confirm the window is open. Call a cheap read such as status, get_status, "
      u"project_state, or list_sources.");
  line(
      u"2. Prefer tools/list and any agent guide or resource the handshake names before planning "
      u"a long workflow.");
  line(
      u"3. Use the IDs the application returned. Do not reuse IDs from an earlier session or from "
      u"another Corlane app.");
  line(
      u"4. Match the user's language. Report what changed in the open window, not a transcript of "
      u"tool names.");
  line(
      u"5. If a tool is refused, read the error. native_dialog_active means a system dialog is up. "
      u"app_unavailable means the window closed.");
  line();
  line(u"## Limits");
  line();
  line(u"- Local IPC only. Never expose an unauthenticated network listener.");
  line(u"- Typical connect timeout is 5 seconds. Call timeout is 30 seconds.");
  line(u"- Rate limits refuse extra calls rather than dropping them.");
  line(
      u"- UI, CLI, and MCP share one implementation. If the window cannot do it, the agent cannot "
      u"either.");
  return text;
}

}  // namespace crl::automation
