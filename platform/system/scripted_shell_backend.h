#pragma once

#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system/shell_backend.h"

namespace crl::platform {

// A shell backend for tests: records every request and answers Launch and ShowItems from a queue
// of prepared answers, in the order they come. Once the queue is empty it answers false, as a
// desktop that cannot be reached does.
class ScriptedShellBackend final : public ShellBackend {
 public:
  struct Call {
    enum class Kind { kLaunch, kShowItems, kAddRecentDocument };
    Kind kind = Kind::kLaunch;
    ShellLaunchKind launchKind = ShellLaunchKind::kProgram;  // of a Launch
    // The argv of a Launch, the URIs of ShowItems, the one path of AddRecentDocument.
    std::vector<std::string> arguments;

    bool operator==(const Call&) const = default;
  };

  void QueueAnswer(bool answer);
  std::vector<Call> Calls() const;

  bool Launch(const std::vector<std::string>& argv, ShellLaunchKind kind) override;
  bool ShowItems(const std::vector<std::string>& uris) override;
  void AddRecentDocument(const std::filesystem::path& path) override;

 private:
  bool Record(Call call);

  mutable std::mutex mutex_;
  std::deque<bool> answers_;
  std::vector<Call> calls_;
};

}  // namespace crl::platform
