#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/secrets/credential_store.h"

namespace crl::platform {

// A credential store for tests: records every request and answers from queues of prepared
// answers. Once a queue is empty it answers as a store that cannot be reached does.
class ScriptedCredentialBackend final : public CredentialBackend {
 public:
  enum class Operation { Read, Write };
  struct Call {
    Operation operation = Operation::Read;
    std::u16string targetName;
    // The secret handed to Write; empty for Read.
    std::string secret;
  };

  void QueueReadAnswer(std::optional<std::string> answer);
  void QueueWriteAnswer(bool answer);
  std::vector<Call> Calls() const;

  std::optional<std::string> Read(std::u16string_view targetName) override;
  bool Write(std::u16string_view targetName, std::string_view secret) override;

 private:
  mutable std::mutex mutex_;
  std::deque<std::optional<std::string>> readAnswers_;
  std::deque<bool> writeAnswers_;
  std::vector<Call> calls_;
};

}  // namespace crl::platform
