#include "audio/capture/applications/audio_applications.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>

#include "audio/devices/pulse_connection.h"
#include "media/capture/x11/window_discovery.h"
#include "platform/text/text_conversion.h"

namespace rhv::media::capture {
namespace {


std::string LowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool OnlyBlanks(const std::string& text) {
  return text.find_first_not_of(" \t") == std::string::npos;
}

// Whether a name belongs to the program that lists: its own executable, and for the console
// program "x-cli" the editor "x" it drives.
bool IsOwnName(const std::string& name, const std::string& own) {
  if (SameNameIgnoringCase(name, own)) return true;
  const std::string lower = LowerAscii(own);
  constexpr std::string_view kCli = "-cli";
  return lower.size() > kCli.size() && lower.ends_with(kCli) &&
         SameNameIgnoringCase(name, lower.substr(0, lower.size() - kCli.size()));
}

std::optional<std::vector<AudioSession>> ServerSessions(
    crl::audio::pulse::Connection& connection, const std::atomic<bool>& stop) {
  int error = 0;
  const auto inputs = connection.SinkInputs(std::chrono::steady_clock::now() + kSoundServerLimit,
                                            [&] { return stop.load(); }, error);
  if (!inputs) return std::nullopt;
  std::vector<AudioSession> sessions;
  for (const auto& input : *inputs) {
    if (input.processId == 0) continue;
    sessions.push_back({input.processId, input.applicationName, !input.corked});
  }
  return sessions;
}

AudioMixFormat MixFormatOf(crl::audio::pulse::Connection& connection,
                           const std::atomic<bool>& stop) {
  const auto deadline = std::chrono::steady_clock::now() + kSoundServerLimit;
  const auto stopped = [&] { return stop.load(); };
  int error = 0;
  const auto defaults = connection.Defaults(deadline, stopped, error);
  const auto sinks = connection.Sinks(deadline, stopped, error);
  if (!defaults || !sinks) return {};
  for (const auto& sink : *sinks) {
    if (sink.name == defaults->sink) return {sink.sampleRate, sink.channels};
  }
  return {};
}

std::unique_ptr<crl::audio::pulse::Connection> Connect(const std::atomic<bool>& stop) {
  int error = 0;
  return crl::audio::pulse::Connection::Open(
      kSoundServerLimit,
      [&] { return stop.load(); }, error);
}

// What the application calls itself on the sound server stands in for a description of its
// executable; its file name when it says nothing.
std::u16string DisplayNameOf(const std::string& executable, std::uint32_t root,
                             const std::vector<ProcessEntry>& processes,
                             const std::vector<AudioSession>& sessions) {
  for (const AudioSession& session : sessions) {
    if (!session.applicationName.empty() && !OnlyBlanks(session.applicationName) &&
        InProcessTree(processes, session.processId, root)) {
      return crl::platform::WidenText(session.applicationName);
    }
  }
  return crl::platform::WidenText(executable);
}

}  // namespace

std::vector<AudioApplication> BuildAudioApplications(
    const std::vector<ProcessEntry>& processes, const std::vector<AudioSession>& sessions,
    const std::vector<std::u16string>& windowApplications, const std::string& ownExecutable,
    const std::atomic<bool>& stop) {
  std::vector<std::string> candidates;
  const auto add = [&](const std::string& name) {
    if (name.empty() || IsOwnName(name, ownExecutable)) return;
    for (const std::string& known : candidates) {
      if (SameNameIgnoringCase(known, name)) return;
    }
    candidates.push_back(name);
  };
  const auto sessionOf = [&](std::uint32_t id) {
    return std::find_if(sessions.begin(), sessions.end(),
                        [&](const AudioSession& s) { return s.processId == id; });
  };
  for (const ProcessEntry& process : processes) {
    if (stop) return {};
    if (sessionOf(process.id) != sessions.end()) add(process.executable);
  }
  for (const std::u16string& application : windowApplications) {
    if (stop) return {};
    add(crl::platform::NarrowText(application));
  }
  std::vector<AudioApplication> entries;
  for (const std::string& name : candidates) {
    if (stop) return {};
    const RootProcess root = FindRootProcess(processes, name);
    if (root.id == 0) continue;
    AudioApplication entry;
    entry.id = LowerAscii(name);
    entry.executableName = crl::platform::WidenText(name);
    entry.processId = root.id;
    entry.processCount = root.count;
    for (const ProcessEntry& process : processes) {
      if (!SameNameIgnoringCase(process.executable, name)) continue;
      for (const AudioSession& session : sessions) {
        if (session.processId == process.id && session.active) entry.audioActive = true;
      }
    }
    entry.displayName = DisplayNameOf(name, root.id, processes, sessions);
    entries.push_back(std::move(entry));
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const AudioApplication& a, const AudioApplication& b) {
                     if (a.audioActive != b.audioActive) return a.audioActive;
                     return LowerAscii(crl::platform::NarrowText(a.displayName)) <
                            LowerAscii(crl::platform::NarrowText(b.displayName));
                   });
  return entries;
}

AudioApplicationList ListAudioApplications(const std::atomic<bool>& stop) {
  AudioApplicationList list;
  if (stop) return list;
  const std::vector<ProcessEntry> processes = SnapshotProcesses();
  if (stop) return list;
  std::vector<AudioSession> sessions;
  if (auto connection = Connect(stop)) {
    if (auto found = ServerSessions(*connection, stop)) sessions = std::move(*found);
    if (stop) return list;
    list.defaultOutput = MixFormatOf(*connection, stop);
  }
  if (stop) return {};
  std::vector<std::u16string> windowApplications;
  for (const WindowInfo& window : ListWindows()) windowApplications.push_back(window.application);
  list.entries = BuildAudioApplications(processes, sessions, windowApplications,
                                        ProcessExecutableName(static_cast<std::uint32_t>(::getpid())),
                                        stop);
  if (stop) return {};
  return list;
}

std::vector<AudioApplication> ListAudioApplicationEntries(const std::atomic<bool>& stop) {
  return ListAudioApplications(stop).entries;
}

bool FindAudioApplication(const std::string& name, AudioApplication* found) {
  if (name.empty()) return false;
  const std::vector<ProcessEntry> processes = SnapshotProcesses();
  const RootProcess root = FindRootProcess(processes, name);
  if (root.id == 0) return false;
  if (found != nullptr) {
    *found = AudioApplication{};
    found->id = LowerAscii(name);
    found->executableName = crl::platform::WidenText(name);
    found->processId = root.id;
    found->processCount = root.count;
    found->displayName = crl::platform::WidenText(name);
  }
  return true;
}

AudioMixFormat DefaultOutputMixFormat() {
  const std::atomic<bool> never{false};
  auto connection = Connect(never);
  return connection != nullptr ? MixFormatOf(*connection, never) : AudioMixFormat{};
}

}  // namespace rhv::media::capture
