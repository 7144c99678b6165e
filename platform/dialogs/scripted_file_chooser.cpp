#include "platform/dialogs/scripted_file_chooser.h"

#include <utility>

namespace crl::platform {

void ScriptedFileChooserBackend::QueueAnswer(std::vector<std::filesystem::path> answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(answer));
}

std::vector<FileChooserRequest> ScriptedFileChooserBackend::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::filesystem::path> ScriptedFileChooserBackend::Choose(
    const FileChooserRequest& request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(request);
  if (answers_.empty()) return {};
  std::vector<std::filesystem::path> answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

}  // namespace crl::platform
