#pragma once

#include <deque>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/dialogs/file_chooser_backend.h"

namespace crl::platform {

// A chooser for tests: records every request and answers from a queue of prepared answers. Once
// the queue is empty it answers empty, as a cancelled chooser does.
class ScriptedFileChooserBackend final : public FileChooserBackend {
 public:
  // An empty answer is a cancel.
  void QueueAnswer(std::vector<std::filesystem::path> answer);
  std::vector<FileChooserRequest> Requests() const;

  std::vector<std::filesystem::path> Choose(const FileChooserRequest& request) override;

 private:
  mutable std::mutex mutex_;
  std::deque<std::vector<std::filesystem::path>> answers_;
  std::vector<FileChooserRequest> requests_;
};

}  // namespace crl::platform
