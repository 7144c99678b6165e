#include "platform/secrets/scripted_credential_backend.h"

#include <utility>

namespace crl::platform {

void ScriptedCredentialBackend::QueueReadAnswer(std::optional<std::string> answer) {
  std::lock_guard lock(mutex_);
  readAnswers_.push_back(std::move(answer));
}

void ScriptedCredentialBackend::QueueWriteAnswer(bool answer) {
  std::lock_guard lock(mutex_);
  writeAnswers_.push_back(answer);
}

std::vector<ScriptedCredentialBackend::Call> ScriptedCredentialBackend::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::optional<std::string> ScriptedCredentialBackend::Read(std::u16string_view targetName) {
  std::lock_guard lock(mutex_);
  calls_.push_back({Operation::Read, std::u16string(targetName), {}});
  if (readAnswers_.empty()) return std::nullopt;
  std::optional<std::string> answer = std::move(readAnswers_.front());
  readAnswers_.pop_front();
  return answer;
}

bool ScriptedCredentialBackend::Write(std::u16string_view targetName, std::string_view secret) {
  std::lock_guard lock(mutex_);
  calls_.push_back({Operation::Write, std::u16string(targetName), std::string(secret)});
  if (writeAnswers_.empty()) return false;
  const bool answer = writeAnswers_.front();
  writeAnswers_.pop_front();
  return answer;
}

}  // namespace crl::platform
