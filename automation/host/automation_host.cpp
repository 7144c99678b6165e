#include "automation/host/automation_host.h"

#include <sys/random.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "automation/schema/tool_schema.h"
#include "automation/session/session_file.h"
#include "platform/encoding/base64.h"
#include "platform/identity/app_identity.h"
#include "platform/text/text_conversion.h"

namespace crl::automation {
namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

std::string RateLimitMessage(std::uint64_t limit) {
  return "this application accepts at most " + std::to_string(limit) +
         " automation calls per second";
}

}  // namespace

std::string MakeSessionNonce() {
  std::uint32_t words[8] = {};
  std::size_t filled = 0;
  while (filled < sizeof words) {
    const ssize_t got =
        getrandom(reinterpret_cast<char*>(words) + filled, sizeof words - filled, 0);
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
  std::string nonce;
  for (const std::uint32_t word : words) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", word);
    nonce += text;
  }
  return nonce;
}

platform::Json BuildReplyJson(std::string_view requestId, const ToolCallResult& result) {
  platform::Json reply = platform::Json::MakeObject();
  reply.Set("request_id", std::string(requestId));
  reply.Set("ok", result.ok);
  if (result.ok) {
    reply.Set("result", result.result);
    if (!result.images.empty()) {
      platform::Json images = platform::Json::MakeArray();
      for (const ToolImage& image : result.images) {
        platform::Json entry = platform::Json::MakeObject();
        entry.Set("mime_type", image.mimeType);
        entry.Set("data", platform::Base64Encode(image.data));
        images.Append(std::move(entry));
      }
      reply.Set("images", std::move(images));
    }
  } else {
    platform::Json error = platform::Json::MakeObject();
    error.Set("code", result.errorCode);
    error.Set("message", result.errorMessage);
    reply.Set("error", std::move(error));
  }
  return reply;
}

const ToolDefinition* FindTool(const std::vector<ToolDefinition>& tools, std::string_view name) {
  for (const ToolDefinition& tool : tools) {
    if (tool.name == name) return &tool;
  }
  return nullptr;
}

bool CheckToolArguments(const platform::Json& schema, const platform::Json& arguments,
                        std::string* error) {
  if (schema.Kind() != platform::JsonKind::kObject) return true;
  return CheckObjectAgainstSchema(schema, arguments, "arguments", error);
}

AutomationHost::AutomationHost(AutomationHostConfig config) : config_(std::move(config)) {
  if (!config_.clock) {
    config_.clock = [] {
      return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                           std::chrono::steady_clock::now().time_since_epoch())
                                           .count());
    };
  }
  config_.deferredQueueCapacity = std::max<std::uint64_t>(config_.deferredQueueCapacity, 1);
  using Pool = platform::WorkerPool<ReadJob, ReadResult>;
  workQueue_ =
      std::make_unique<Pool>(Pool::Options{config_.workerCount, config_.workQueueCapacity, false},
                             [this](ReadJob job, std::uint64_t) { return RunJob(std::move(job)); });
  endpoint_ = std::make_unique<link::LinkEndpoint>();
}

AutomationHost::~AutomationHost() {
  stopping_ = true;
  CancelDeferred([](const PendingDeferred&) { return true; });
  workQueue_.reset();
  endpoint_->Stop();
  if (!sessionFilePath_.empty() && !nonce_.empty()) {
    RemoveSessionFileIfOwned(sessionFilePath_, nonce_);
  }
  nonce_.clear();
}

std::int64_t AutomationHost::Now() const {
  return config_.clock();
}

bool AutomationHost::Start(std::string* error) {
  const auto fail = [error](std::string text) {
    if (error != nullptr) *error = std::move(text);
    return false;
  };
  if (endpoint_->IsRunning()) return true;
  stopping_ = false;
  const std::optional<std::filesystem::path> path = AppSessionFilePath();
  if (!path) return fail("the application data directory is unavailable");
  sessionFilePath_ = *path;
  nonce_ = MakeSessionNonce();
  link::LinkEndpointConfig link;
  link.applicationId = !config_.applicationId.empty()
                           ? config_.applicationId
                           : platform::NarrowText(ui::CurrentAppIdentity().appName);
  link.sessionNonce = nonce_;
  link.capabilities = {"AutomationRequest", "AutomationResponse"};
  link.listen = true;
  std::string endpointError;
  if (!endpoint_->Start(link, &endpointError)) {
    nonce_.clear();
    return fail(endpointError);
  }
  const AutomationSession session{1, static_cast<std::uint64_t>(getpid()), nonce_,
                                  endpoint_->EndpointName()};
  if (!WriteSessionFile(sessionFilePath_, session)) {
    endpoint_->Stop();
    nonce_.clear();
    return fail("the automation session file could not be written");
  }
  rateWindowStart_ = Now();
  callsInWindow_ = 0;
  return true;
}

void AutomationHost::CancelDeferred(const std::function<bool(const PendingDeferred&)>& which) {
  std::erase_if(pending_, [&](const PendingDeferred& call) {
    if (!which(call)) return false;
    call.state->cancelled.store(true, std::memory_order_release);
    return true;
  });
}

void AutomationHost::PumpRequests() {
  if (!endpoint_->IsRunning()) return;
  const std::int64_t now = Now();
  const std::uint64_t connection = endpoint_->CurrentConnection();
  // Nobody waits for calls of a client that left, even one that another has replaced since.
  const bool peerReady = endpoint_->IsPeerReady();
  CancelDeferred(
      [&](const PendingDeferred& call) { return !peerReady || call.connection != connection; });
  FlushOutbox();

  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->state->completed.load(std::memory_order_acquire)) {
      ToolCallResult result;
      {
        std::lock_guard lock(it->state->mutex);
        result = *it->state->result;
      }
      SendReply(it->requestId, result, it->connection);
      it = pending_.erase(it);
    } else if (now >= it->deadline) {
      it->state->cancelled = true;
      SendReply(it->requestId,
                ToolCallResult::Failure(
                    "timeout", it->tool + " did not finish inside the automation deadline"),
                it->connection);
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }

  if (now - rateWindowStart_ >= kNanosecondsPerSecond) {
    rateWindowStart_ = now;
    callsInWindow_ = 0;
  }

  for (ReadResult& finished : workQueue_->Drain()) {
    const ToolCallResult answer =
        finished.needsCommit ? config_.commit(finished.tool, std::move(finished.preparedState))
                             : std::move(finished.result);
    SendReply(finished.requestId, answer, finished.connection);
  }

  if (!outbox_.empty()) return;
  for (const link::LinkMessage& message : endpoint_->DrainReceived()) {
    if (message.type == link::MessageType::AutomationRequest) HandleRequest(message, now);
  }
}

void AutomationHost::HandleRequest(const link::LinkMessage& request, std::int64_t now) {
  const platform::Json& payload = request.payload;
  const std::string requestId = payload.Member("request_id").StringOr("");
  const std::uint64_t connection = request.connection;
  const auto answer = [&](const ToolCallResult& result) {
    SendReply(requestId, result, connection);
  };
  if (callsInWindow_ >= config_.maxCallsPerSecond) {
    answer(ToolCallResult::Failure("rate_limited", RateLimitMessage(config_.maxCallsPerSecond)));
    return;
  }
  ++callsInWindow_;
  const std::string tool = payload.Member("tool").StringOr("");
  const platform::Json arguments =
      payload.Contains("arguments") ? payload.Member("arguments") : platform::Json::MakeObject();
  if (tool.empty()) {
    answer(
        ToolCallResult::Failure("invalid_argument", "automation request is missing a tool name"));
    return;
  }
  const ToolDefinition* definition = FindTool(config_.tools, tool);
  if (definition == nullptr) {
    answer(ToolCallResult::Failure("unknown_tool", "unknown tool: " + tool));
    return;
  }
  if (!definition->prepared) {
    std::string sentence;
    if (!CheckToolArguments(definition->inputSchema, arguments, &sentence)) {
      answer(ToolCallResult::Failure("invalid_argument", sentence));
      return;
    }
  }
  const auto queue = [&](bool prepared) {
    if (!workQueue_->Submit(ReadJob{prepared, requestId, tool, arguments, connection}, 0)) {
      answer(ToolCallResult::Failure("busy", "the bounded automation work queue is full"));
    }
  };
  if (definition->offThread && config_.callOffThread) {
    queue(false);
  } else if (definition->offThread) {
    answer(CallOnUiThread(tool, arguments));
  } else if (definition->prepared) {
    queue(true);
  } else if (definition->deferred) {
    if (!config_.callDeferred) {
      answer(ToolCallResult::Failure("app_unavailable",
                                     "this application's deferred automation is unavailable"));
    } else if (pending_.size() >= config_.deferredQueueCapacity) {
      answer(ToolCallResult::Failure("busy", "the bounded deferred automation queue is full"));
    } else {
      auto state = std::make_shared<DeferredReply::State>();
      const auto deadline =
          now + static_cast<std::int64_t>(config_.deadlineMs) * (kNanosecondsPerSecond / 1000);
      pending_.push_back(PendingDeferred{requestId, tool, deadline, state, connection});
      config_.callDeferred(tool, arguments, DeferredReply(state));
    }
  } else {
    answer(CallOnUiThread(tool, arguments));
  }
}

ToolCallResult AutomationHost::CallOnUiThread(std::string_view tool,
                                              const platform::Json& arguments) {
  if (!config_.call) {
    return ToolCallResult::Failure("app_unavailable",
                                   "this application's automation is unavailable");
  }
  return config_.call(tool, arguments);
}

std::optional<AutomationHost::ReadResult> AutomationHost::RunJob(ReadJob job) {
  ReadResult out;
  out.requestId = std::move(job.requestId);
  out.tool = std::move(job.tool);
  out.connection = job.connection;
  if (!job.prepared) {
    out.result =
        config_.callOffThread
            ? config_.callOffThread(out.tool, job.arguments, stopping_)
            : ToolCallResult::Failure("app_unavailable",
                                      "this application's off-thread automation is unavailable");
    return out;
  }
  const ToolDefinition* definition = FindTool(config_.tools, out.tool);
  std::string sentence;
  if (definition == nullptr) {
    out.result = ToolCallResult::Failure("invalid_argument", "the prepared tool is unavailable");
  } else if (!CheckToolArguments(definition->inputSchema, job.arguments, &sentence)) {
    out.result = ToolCallResult::Failure(
        "invalid_argument", sentence.empty() ? "the prepared tool is unavailable" : sentence);
  } else if (!config_.prepare || !config_.commit) {
    out.result = ToolCallResult::Failure("app_unavailable",
                                         "this application's prepared automation is unavailable");
  } else {
    PreparedToolCall prepared = config_.prepare(out.tool, job.arguments, stopping_);
    if (prepared.result) {
      out.result = std::move(*prepared.result);
    } else if (prepared.state) {
      out.needsCommit = true;
      out.preparedState = std::move(prepared.state);
    } else {
      out.result =
          ToolCallResult::Failure("failed", "the automation call produced no prepared state");
    }
  }
  return out;
}

void AutomationHost::SendReply(const std::string& requestId, const ToolCallResult& result,
                               std::uint64_t connection) {
  platform::Json reply = BuildReplyJson(requestId, result);
  if (reply.Dump(0).size() > kReplyBudgetBytes) {
    reply = BuildReplyJson(
        requestId, ToolCallResult::Failure(
                       "response_too_large",
                       "the encoded reply exceeds the 6 MiB automation budget; request a smaller "
                       "max_width or fewer image details"));
  }
  outbox_.push_back(Outgoing{requestId, std::move(reply), connection});
  FlushOutbox();
}

bool AutomationHost::FlushOutbox() {
  while (!outbox_.empty()) {
    Outgoing& next = outbox_.front();
    if (next.connection != endpoint_->CurrentConnection()) {
      outbox_.pop_front();  // the client that asked is gone
      continue;
    }
    if (!endpoint_->Send(link::MessageType::AutomationResponse, next.reply,
                         "automation-response-" + next.requestId, next.connection)) {
      // Full: keep the reply, unless its connection ended in between.
      if (next.connection != endpoint_->CurrentConnection()) {
        outbox_.pop_front();
        continue;
      }
      return false;
    }
    outbox_.pop_front();
  }
  return true;
}

}  // namespace crl::automation
