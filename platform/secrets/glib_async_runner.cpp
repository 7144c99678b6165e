#include "platform/secrets/glib_async_runner.h"

#include <algorithm>
#include <cstdint>

namespace crl::platform {
namespace {

void KeepResult(GObject*, GAsyncResult* result, gpointer userData) {
  *static_cast<GAsyncResult**>(userData) = G_ASYNC_RESULT(g_object_ref(result));
}

gboolean CancelAtDeadline(gpointer cancellable) {
  g_cancellable_cancel(G_CANCELLABLE(cancellable));
  return G_SOURCE_REMOVE;
}

}  // namespace

GLibAsyncRunner::GLibAsyncRunner()
    : context_(g_main_context_new()), cancellable_(g_cancellable_new()) {
  // Operations deliver their completion to the context that was the thread's default when they
  // started, so ours must be the default for as long as any of them can still complete.
  g_main_context_push_thread_default(context_);
}

GLibAsyncRunner::~GLibAsyncRunner() {
  // Releasing proxies and connections queues last notifications on this context; dispatch
  // them, or they would keep the context (and what they hold) alive for ever.
  while (g_main_context_iteration(context_, FALSE)) {
  }
  g_main_context_pop_thread_default(context_);
  g_object_unref(cancellable_);
  g_main_context_unref(context_);
}

GObjectPtr<GAsyncResult> GLibAsyncRunner::Run(const Start& start, Clock::time_point deadline) {
  GAsyncResult* result = nullptr;
  start(&KeepResult, &result);

  const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  GSource* timeout =
      g_timeout_source_new(static_cast<guint>(std::max<std::int64_t>(remaining.count(), 0)));
  g_source_set_callback(timeout, &CancelAtDeadline, cancellable_, nullptr);
  g_source_attach(timeout, context_);

  while (result == nullptr)
    g_main_context_iteration(context_, TRUE);

  g_source_destroy(timeout);
  g_source_unref(timeout);
  return GObjectPtr<GAsyncResult>(result);
}

}  // namespace crl::platform
