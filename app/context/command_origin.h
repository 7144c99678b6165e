#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace rhv::app {

// Where a command came from, judged by one stack frame's function name: 3 input or command
// dispatch, 2 automation, 1 per-frame tick or completion, 0 none of these. Case-sensitive
// substring tests.
std::int32_t ClassifyCommandOrigin(std::string_view functionName);

// The word written to the trace for an origin score.
std::string_view OriginWord(std::int32_t score);

// The editor's data folder: RHV_DATA_DIR when set and not empty, else the data folder of the
// application identity (made when missing); empty when there is none.
std::filesystem::path EditorDataFolder();

// The command-origin trace: when RHV_COMMAND_TRACE asks for it, each executed command is
// appended to a file with its outcome, the call stack that led to it and the origin read from
// that stack. Any thread may write; an entry is built and written under one lock.
class CommandOriginTrace {
 public:
  struct FrameRecord {
    std::string name;
    std::int32_t score = 0;
  };

  // The process-wide trace, set up from the environment on first use.
  static CommandOriginTrace& Instance();

  // `setting` is the value of RHV_COMMAND_TRACE (null when absent): empty or "0" is off, "1" or
  // "assert" is "command-origin.log" in the data folder, anything else is the file's path.
  explicit CommandOriginTrace(const char* setting);

  bool Enabled() const { return enabled_; }
  const std::filesystem::path& Path() const { return path_; }

  // Appends one entry; an entry that cannot be written is lost, the next one tries again.
  void Write(std::u16string_view label, std::string_view outcomeWord);

  // The stack text (one frame a line, indented by four spaces) and the origin word of the
  // caller's stack. Any thread may call it; the names of frames are cached under the lock.
  std::pair<std::string, std::string_view> Attribute();

 private:
  // Both under lock_. `ownFrames` is how many frames at the top of the stack are the trace's
  // own, this function's included, and are left out of the text.
  std::pair<std::string, std::string_view> AttributeLocked(int ownFrames);
  FrameRecord Frame(std::uint64_t address);

  std::unordered_map<std::uint64_t, FrameRecord> frames_;  // guarded by lock_
  bool enabled_ = false;
  bool symbolsReady_ = false;
  std::filesystem::path path_;
  std::mutex lock_;
};

}  // namespace rhv::app
