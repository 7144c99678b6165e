#include "audio/devices/pulse_connection.h"

#include <pulse/def.h>
#include <pulse/error.h>

#include <algorithm>
#include <cstdlib>

namespace crl::audio::pulse {
namespace {

using Clock = std::chrono::steady_clock;

struct ListQuery {
  std::vector<EndpointFacts> facts;
  bool done = false;
};

// The fields sinks and sources share.
template <typename Info>
EndpointFacts CommonFacts(const Info& info) {
  EndpointFacts facts;
  facts.index = info.index;
  facts.name = info.name != nullptr ? info.name : "";
  facts.description = info.description != nullptr ? info.description : "";
  facts.sampleRate = static_cast<int32_t>(info.sample_spec.rate);
  facts.channels = static_cast<int32_t>(info.sample_spec.channels);
  return facts;
}

void OnSink(pa_context*, const pa_sink_info* info, int eol, void* data) {
  auto* query = static_cast<ListQuery*>(data);
  if (eol != 0 || info == nullptr) {
    query->done = true;
    return;
  }
  EndpointFacts facts = CommonFacts(*info);
  facts.monitorSource = info->monitor_source_name != nullptr ? info->monitor_source_name : "";
  query->facts.push_back(std::move(facts));
}

void OnSource(pa_context*, const pa_source_info* info, int eol, void* data) {
  auto* query = static_cast<ListQuery*>(data);
  if (eol != 0 || info == nullptr) {
    query->done = true;
    return;
  }
  EndpointFacts facts = CommonFacts(*info);
  facts.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
  query->facts.push_back(std::move(facts));
}

struct SinkInputQuery {
  std::vector<SinkInputFacts> facts;
  bool done = false;
};

void OnSinkInput(pa_context*, const pa_sink_input_info* info, int eol, void* data) {
  auto* query = static_cast<SinkInputQuery*>(data);
  if (eol != 0 || info == nullptr) {
    query->done = true;
    return;
  }
  SinkInputFacts facts;
  facts.index = info->index;
  facts.sink = info->sink;
  facts.corked = info->corked != 0;
  if (const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID)) {
    facts.processId = static_cast<uint32_t>(std::strtoul(pid, nullptr, 10));
  }
  if (const char* name = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_NAME)) {
    facts.applicationName = name;
  }
  query->facts.push_back(std::move(facts));
}

struct DefaultsQuery {
  ServerDefaults defaults;
  bool done = false;
};

void OnServer(pa_context*, const pa_server_info* info, void* data) {
  auto* query = static_cast<DefaultsQuery*>(data);
  if (info != nullptr) {
    query->defaults.sink = info->default_sink_name != nullptr ? info->default_sink_name : "";
    query->defaults.source = info->default_source_name != nullptr ? info->default_source_name : "";
  }
  query->done = true;
}

}  // namespace

int ContextError(pa_context* context, int fallback) {
  const int error = context != nullptr ? pa_context_errno(context) : 0;
  return error != 0 ? error : fallback;
}

std::unique_ptr<Connection> Connection::Open(std::chrono::milliseconds limit,
                                             const StopRequested& stop, int& error) {
  error = 0;
  std::unique_ptr<Connection> connection(new Connection());
  connection->loop_ = pa_mainloop_new();
  if (connection->loop_ == nullptr) {
    error = PA_ERR_INTERNAL;
    return nullptr;
  }
  connection->context_ = pa_context_new(pa_mainloop_get_api(connection->loop_), "Reelhaven");
  if (connection->context_ == nullptr) {
    error = PA_ERR_INTERNAL;
    return nullptr;
  }
  // Never start a server on the user's behalf: a missing server is an answer of its own.
  if (pa_context_connect(connection->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    error = ContextError(connection->context_, PA_ERR_CONNECTIONREFUSED);
    return nullptr;
  }
  pa_context* context = connection->context_;
  const auto ready = [context] { return pa_context_get_state(context) == PA_CONTEXT_READY; };
  if (!connection->RunUntil(ready, Clock::now() + limit, stop, error)) {
    if (error == 0 && !stop()) error = PA_ERR_CONNECTIONREFUSED;
    return nullptr;
  }
  return connection;
}

Connection::~Connection() {
  if (context_ != nullptr) {
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  if (loop_ != nullptr) pa_mainloop_free(loop_);
}

bool Connection::Iterate(std::chrono::microseconds timeout) {
  const int timeout_us = static_cast<int>(std::max<int64_t>(timeout.count(), 0));
  if (pa_mainloop_prepare(loop_, timeout_us) < 0) return false;
  if (pa_mainloop_poll(loop_) < 0) return false;
  return pa_mainloop_dispatch(loop_) >= 0;
}

bool Connection::RunUntil(const std::function<bool()>& done, Clock::time_point deadline,
                          const StopRequested& stop, int& error) {
  constexpr auto kStep = std::chrono::milliseconds(10);
  while (!done()) {
    const pa_context_state_t state = pa_context_get_state(context_);
    if (!PA_CONTEXT_IS_GOOD(state)) {
      error = ContextError(context_, PA_ERR_CONNECTIONTERMINATED);
      return false;
    }
    if (stop()) return false;
    const auto now = Clock::now();
    if (now >= deadline) {
      error = PA_ERR_TIMEOUT;
      return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now);
    if (!Iterate(std::min<std::chrono::microseconds>(left, kStep))) {
      error = PA_ERR_INTERNAL;
      return false;
    }
  }
  return true;
}

bool Connection::Wait(pa_operation* operation, bool& done, Clock::time_point deadline,
                      const StopRequested& stop, int& error) {
  if (operation == nullptr) {
    error = ContextError(context_, PA_ERR_INTERNAL);
    return false;
  }
  const bool finished = RunUntil([&done] { return done; }, deadline, stop, error);
  if (!finished) pa_operation_cancel(operation);
  pa_operation_unref(operation);
  return finished;
}

std::optional<ServerDefaults> Connection::Defaults(Clock::time_point deadline,
                                                   const StopRequested& stop, int& error) {
  DefaultsQuery query;
  if (!Wait(pa_context_get_server_info(context_, OnServer, &query), query.done, deadline, stop,
            error)) {
    return std::nullopt;
  }
  return query.defaults;
}

std::optional<std::vector<EndpointFacts>> Connection::Sinks(Clock::time_point deadline,
                                                            const StopRequested& stop, int& error) {
  ListQuery query;
  if (!Wait(pa_context_get_sink_info_list(context_, OnSink, &query), query.done, deadline, stop,
            error)) {
    return std::nullopt;
  }
  return std::move(query.facts);
}

std::optional<std::vector<EndpointFacts>> Connection::Sources(Clock::time_point deadline,
                                                              const StopRequested& stop,
                                                              int& error) {
  ListQuery query;
  if (!Wait(pa_context_get_source_info_list(context_, OnSource, &query), query.done, deadline, stop,
            error)) {
    return std::nullopt;
  }
  return std::move(query.facts);
}

std::optional<std::vector<SinkInputFacts>> Connection::SinkInputs(Clock::time_point deadline,
                                                                  const StopRequested& stop,
                                                                  int& error) {
  SinkInputQuery query;
  if (!Wait(pa_context_get_sink_input_info_list(context_, OnSinkInput, &query), query.done,
            deadline, stop, error)) {
    return std::nullopt;
  }
  return std::move(query.facts);
}

}  // namespace crl::audio::pulse
