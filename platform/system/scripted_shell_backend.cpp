#include "platform/system/scripted_shell_backend.h"

#include <utility>

namespace crl::platform {

void ScriptedShellBackend::QueueAnswer(bool answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

std::vector<ScriptedShellBackend::Call> ScriptedShellBackend::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

bool ScriptedShellBackend::Record(Call call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
  if (answers_.empty()) return false;
  const bool answer = answers_.front();
  answers_.pop_front();
  return answer;
}

bool ScriptedShellBackend::Launch(const std::vector<std::string>& argv, ShellLaunchKind kind) {
  return Record(Call{Call::Kind::kLaunch, kind, argv});
}

bool ScriptedShellBackend::ShowItems(const std::vector<std::string>& uris) {
  return Record(Call{Call::Kind::kShowItems, ShellLaunchKind::kProgram, uris});
}

void ScriptedShellBackend::AddRecentDocument(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  calls_.push_back(
      Call{Call::Kind::kAddRecentDocument, ShellLaunchKind::kProgram, {path.string()}});
}

}  // namespace crl::platform
