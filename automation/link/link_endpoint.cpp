#include "automation/link/link_endpoint.h"

#include <sys/random.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <system_error>

#include "automation/link/link_names.h"
#include "automation/link/native_transport.h"
#include "platform/threads/thread_start.h"

namespace crl::link {
namespace {

constexpr int kReadTimeoutMs = 25;

std::uint64_t RandomWord() {
  std::uint64_t value = 0;
  if (getrandom(&value, sizeof value, 0) == static_cast<ssize_t>(sizeof value)) return value;
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

std::uint64_t SteadyNanoseconds() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace

std::string MakeInstanceId() {
  return Hex16(RandomWord()) + Hex16(SteadyNanoseconds());
}

platform::Json CapabilitiesJson(const std::vector<std::string>& capabilities) {
  platform::Json list = platform::Json::MakeArray();
  for (const std::string& name : capabilities)
    list.Append(name);
  return list;
}

LinkEndpoint::LinkEndpoint() = default;

LinkEndpoint::~LinkEndpoint() {
  Stop();
}

bool LinkEndpoint::Start(LinkEndpointConfig config, std::string* error) {
  const auto refuse = [error](std::string text) {
    if (error != nullptr) *error = std::move(text);
    return false;
  };
  if (running_.load()) return refuse("link endpoint is already running");
  if (thread_.joinable()) thread_.join();
  if (config.applicationId.empty() || config.sessionNonce.empty()) {
    return refuse("link application ID and session nonce are required");
  }
  config.maxQueuedMessages = std::max<std::uint64_t>(config.maxQueuedMessages, 1);
  config.reconnectDelayMs = std::max<std::int64_t>(config.reconnectDelayMs, 10);
  config.heartbeatIntervalMs = std::max<std::int64_t>(config.heartbeatIntervalMs, 50);
  {
    std::lock_guard lock(mutex_);
    endpointName_ = MakePipeName(config.sessionNonce);
    config_ = std::move(config);
    lastError_.clear();
    sendQueue_.clear();
    receiveQueue_.clear();
    seenIds_.clear();
    seenOrder_.clear();
    instanceId_ = MakeInstanceId();
    nextSequence_ = 1;
    connectionCounter_ = 0;
  }
  stopRequested_ = false;
  peerReady_ = false;
  currentConnection_ = 0;
  running_ = true;
  try {
    thread_ = platform::StartThread({.name = "crl-link"}, [this] { Loop(); });
  } catch (const std::system_error& failure) {
    running_ = false;
    return refuse(failure.what());
  }
  return true;
}

void LinkEndpoint::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  peerReady_ = false;
  running_ = false;
}

bool LinkEndpoint::Send(MessageType type, platform::Json payload, std::string id,
                        std::uint64_t connection) {
  if (!running_.load() || type == MessageType::Hello || type == MessageType::Heartbeat ||
      type == MessageType::Unknown || payload.Kind() != platform::JsonKind::kObject) {
    return false;
  }
  std::lock_guard lock(mutex_);
  if (connection != 0 && connection != currentConnection_.load()) return false;
  if (sendQueue_.size() >= config_.maxQueuedMessages) return false;
  if (id.empty()) id = NextMessageId();
  sendQueue_.push_back(
      LinkMessage{std::move(id), type, config_.applicationId, std::move(payload), connection});
  return true;
}

std::vector<LinkMessage> LinkEndpoint::DrainReceived() {
  std::vector<LinkMessage> drained;
  {
    std::lock_guard lock(mutex_);
    drained.reserve(receiveQueue_.size());
    for (LinkMessage& message : receiveQueue_)
      drained.push_back(std::move(message));
    receiveQueue_.clear();
  }
  if (!drained.empty()) wake_.notify_all();
  return drained;
}

std::string LinkEndpoint::EndpointName() const {
  std::lock_guard lock(mutex_);
  return endpointName_;
}

std::string LinkEndpoint::LastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

std::string LinkEndpoint::NextMessageId() {
  return config_.applicationId + "-" + instanceId_ + "-" + std::to_string(nextSequence_++);
}

LinkMessage LinkEndpoint::MakeOutgoing(MessageType type, platform::Json payload) {
  std::lock_guard lock(mutex_);
  return LinkMessage{NextMessageId(), type, config_.applicationId, std::move(payload), 0};
}

void LinkEndpoint::RecordError(const std::string& text) {
  if (text.empty()) return;
  std::lock_guard lock(mutex_);
  lastError_ = text;
}

bool LinkEndpoint::WriteNow(detail::NativeTransport& transport, const LinkMessage& message) {
  std::string error;
  const bool written = transport.Write(EncodeLinkMessage(message), stopRequested_, &error);
  if (!written) RecordError(error);
  return written;
}

bool LinkEndpoint::TakeNextToSend(std::uint64_t connection, LinkMessage* out) {
  std::lock_guard lock(mutex_);
  while (!sendQueue_.empty()) {
    LinkMessage message = std::move(sendQueue_.front());
    sendQueue_.pop_front();
    if (message.connection != 0 && message.connection != connection) continue;
    *out = std::move(message);
    return true;
  }
  return false;
}

void LinkEndpoint::EndConnection(std::uint64_t connection) {
  peerReady_ = false;
  std::lock_guard lock(mutex_);
  currentConnection_ = 0;
  // Answers for a client that left would otherwise reach the next one.
  std::erase_if(sendQueue_, [connection](const LinkMessage& message) {
    return message.connection == connection;
  });
}

bool LinkEndpoint::WaitBeforeRetry() {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, std::chrono::milliseconds(config_.reconnectDelayMs),
                 [this] { return stopRequested_.load(); });
  return !stopRequested_.load();
}

void LinkEndpoint::WaitForRoom() {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, std::chrono::milliseconds(kReadTimeoutMs), [this] {
    return stopRequested_.load() || receiveQueue_.size() < config_.maxQueuedMessages ||
           !sendQueue_.empty();
  });
}

void LinkEndpoint::Loop() {
  while (!stopRequested_.load()) {
    std::unique_ptr<detail::NativeTransport> transport = detail::CreateNativeTransport();
    std::string error;
    if (transport->Open(config_, stopRequested_, &error)) {
      std::uint64_t connection = 0;
      {
        std::lock_guard lock(mutex_);
        connection = ++connectionCounter_;
        currentConnection_ = connection;
      }
      Serve(*transport, connection);
      transport->Close();
      EndConnection(connection);
    } else {
      RecordError(error);
    }
    transport.reset();
    if (stopRequested_.load() || !WaitBeforeRetry()) break;
  }
  peerReady_ = false;
  running_ = false;
}

void LinkEndpoint::Serve(detail::NativeTransport& transport, std::uint64_t connection) {
  peerReady_ = false;
  LineReader lines;
  platform::Json hello = platform::Json::MakeObject();
  hello.Set("application", config_.applicationId);
  hello.Set("capabilities", CapabilitiesJson(config_.capabilities));
  if (!WriteNow(transport, MakeOutgoing(MessageType::Hello, std::move(hello)))) return;

  const auto interval = std::chrono::milliseconds(config_.heartbeatIntervalMs);
  auto heartbeatDue = std::chrono::steady_clock::now() + interval;
  std::string chunk;
  while (!stopRequested_.load()) {
    LinkMessage next;
    if (TakeNextToSend(connection, &next)) {
      if (!WriteNow(transport, next)) return;
      continue;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= heartbeatDue) {
      platform::Json beat = platform::Json::MakeObject();
      beat.Set("monotonicMs",
               static_cast<std::uint64_t>(
                   std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch())
                       .count()));
      if (!WriteNow(transport, MakeOutgoing(MessageType::Heartbeat, std::move(beat)))) return;
      heartbeatDue = std::chrono::steady_clock::now() + interval;
    }
    bool full = false;
    HandleBufferedLines(lines, connection, &full);
    if (full) {
      WaitForRoom();
      continue;
    }
    std::string error;
    const detail::ReadStatus status =
        transport.Read(&chunk, kReadTimeoutMs, stopRequested_, &error);
    if (status == detail::ReadStatus::Closed || status == detail::ReadStatus::Failed) {
      RecordError(error);
      return;
    }
    if (status != detail::ReadStatus::Data) continue;
    lines.Append(chunk);
    if (lines.Size() > kMaxLineBytes) {
      RecordError("link message exceeds the size limit");
      return;
    }
  }
}

void LinkEndpoint::HandleBufferedLines(LineReader& lines, std::uint64_t connection,
                                       bool* waitForRoom) {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (receiveQueue_.size() >= config_.maxQueuedMessages) {
        *waitForRoom = true;
        return;
      }
    }
    const std::optional<std::string_view> line = lines.NextLine();
    if (!line) return;
    HandleIncomingLine(*line, connection);
  }
}

void LinkEndpoint::HandleIncomingLine(std::string_view line, std::uint64_t connection) {
  LinkMessage message;
  std::string error;
  if (!DecodeLinkMessage(line, &message, &error)) {
    RecordError(error);
    return;
  }
  message.connection = connection;
  std::lock_guard lock(mutex_);
  if (!seenIds_.insert(message.id).second) return;
  seenOrder_.push_back(message.id);
  if (seenOrder_.size() > kSeenIdCapacity) {
    seenIds_.erase(seenOrder_.front());
    seenOrder_.pop_front();
  }
  switch (message.type) {
    case MessageType::Hello:
      if (!message.payload.Member("application").StringOr("").empty()) peerReady_ = true;
      break;
    case MessageType::Heartbeat:
      break;
    default:
      receiveQueue_.push_back(std::move(message));
      break;
  }
}

}  // namespace crl::link
