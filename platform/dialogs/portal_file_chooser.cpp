#include "platform/dialogs/portal_file_chooser.h"

#include <gio/gio.h>

#include <atomic>
#include <charconv>

#include "platform/dialogs/file_dialog_filters.h"
#include "platform/system/dbus_bus.h"
#include "platform/system/deadline_call.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kFileChooserInterface = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
// The first call may start the portal by bus activation, which takes longer than a plain reply.
constexpr int kPortalCallTimeoutMs = 10000;
// How often a wait for the user checks that the bus is still there.
constexpr guint kBusCheckIntervalMs = 1000;

GVariant* FiltersVariant(const std::vector<FileChooserFilter>& filters) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa(us))"));
  for (const FileChooserFilter& filter : filters) {
    GVariantBuilder patterns;
    g_variant_builder_init(&patterns, G_VARIANT_TYPE("a(us)"));
    // Kind 0 is a glob pattern, kind 1 a MIME type.
    for (const std::u16string& pattern : filter.patterns) {
      g_variant_builder_add(&patterns, "(us)", 0u,
                            NarrowText(CaseInsensitivePattern(pattern)).c_str());
    }
    g_variant_builder_add(&list, "(sa(us))", NarrowText(filter.name).c_str(), &patterns);
  }
  return g_variant_builder_end(&list);
}

// The path of the Request object the portal answers on, as the portal documents it: the
// caller's unique name without its ":" and with "." as "_", then the token.
std::string RequestPath(GDBusConnection* bus, const std::string& token) {
  std::string sender =
      g_dbus_connection_get_unique_name(bus) ? g_dbus_connection_get_unique_name(bus) : "";
  if (!sender.empty() && sender.front() == ':') sender.erase(0, 1);
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  return "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
}

std::string NextHandleToken() {
  static std::atomic<unsigned> counter{0};
  return "crl_chooser_" + std::to_string(counter.fetch_add(1));
}

struct PortalWait {
  GMainContext* context = nullptr;
  OwnedVariant response;
  bool done = false;
};

void OnResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                GVariant* parameters, gpointer data) {
  auto* wait = static_cast<PortalWait*>(data);
  wait->response.reset(g_variant_ref(parameters));
  wait->done = true;
}

// The portal left the bus while its dialog was open: no answer will come.
void OnOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                    GVariant* parameters, gpointer data) {
  const gchar* newOwner = nullptr;
  g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &newOwner);
  if (newOwner == nullptr || *newOwner == '\0') static_cast<PortalWait*>(data)->done = true;
}

gboolean CheckBus(gpointer data) {
  auto* pair = static_cast<std::pair<GDBusConnection*, PortalWait*>*>(data);
  if (g_dbus_connection_is_closed(pair->first)) pair->second->done = true;
  return G_SOURCE_CONTINUE;
}

guint SubscribeResponse(GDBusConnection* bus, const std::string& path, PortalWait* wait) {
  return g_dbus_connection_signal_subscribe(bus, kPortalName, kRequestInterface, "Response",
                                            path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                            OnResponse, wait, nullptr);
}

// Runs on the caller's thread with a main context of its own, so the signals reach no other
// loop and the caller needs none.
std::optional<std::vector<std::filesystem::path>> ShowAndWait(GDBusConnection* bus,
                                                              const FileChooserRequest& request) {
  PortalWait wait;
  wait.context = g_main_context_new();
  g_main_context_push_thread_default(wait.context);

  const std::string token = NextHandleToken();
  std::string requestPath = RequestPath(bus, token);
  // Subscribed before the call, so an answer that comes at once is not missed.
  guint responseId = SubscribeResponse(bus, requestPath, &wait);
  const guint ownerId =
      g_dbus_connection_signal_subscribe(bus, "org.freedesktop.DBus", "org.freedesktop.DBus",
                                         "NameOwnerChanged", "/org/freedesktop/DBus", kPortalName,
                                         G_DBUS_SIGNAL_FLAGS_NONE, OnOwnerChanged, &wait, nullptr);

  const PortalFileChooserCall call = BuildPortalFileChooserCall(request, token);
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(bus, kPortalName, kPortalPath, kFileChooserInterface,
                                  call.method.c_str(), call.parameters.get(), G_VARIANT_TYPE("(o)"),
                                  G_DBUS_CALL_FLAGS_NONE, kPortalCallTimeoutMs, nullptr, &error);
  if (error != nullptr) g_error_free(error);

  std::optional<std::vector<std::filesystem::path>> chosen;
  if (reply != nullptr) {
    const gchar* handle = nullptr;
    g_variant_get(reply, "(&o)", &handle);
    // Portals older than the handle_token option answer on a path of their own choosing.
    if (requestPath != handle) {
      g_dbus_connection_signal_unsubscribe(bus, responseId);
      requestPath = handle;
      responseId = SubscribeResponse(bus, requestPath, &wait);
    }
    g_variant_unref(reply);

    std::pair<GDBusConnection*, PortalWait*> check{bus, &wait};
    GSource* timer = g_timeout_source_new(kBusCheckIntervalMs);
    g_source_set_callback(timer, CheckBus, &check, nullptr);
    g_source_attach(timer, wait.context);
    while (!wait.done)
      g_main_context_iteration(wait.context, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);
    chosen = PathsFromPortalResponse(wait.response.get());
  }

  g_dbus_connection_signal_unsubscribe(bus, responseId);
  g_dbus_connection_signal_unsubscribe(bus, ownerId);
  g_main_context_pop_thread_default(wait.context);
  g_main_context_unref(wait.context);
  return chosen;
}

}  // namespace

std::string PortalParentWindow(NativeWindowHandle owner) {
  if (owner == kNoOwnerWindow) return {};
  char digits[2 * sizeof(NativeWindowHandle)];
  const auto end = std::to_chars(digits, digits + sizeof(digits), owner, 16).ptr;
  return "x11:" + std::string(digits, end);
}

PortalFileChooserCall BuildPortalFileChooserCall(const FileChooserRequest& request,
                                                 const std::string& handleToken) {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token",
                        g_variant_new_string(handleToken.c_str()));
  g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
  if (request.kind == FileChooserKind::kPickFolder)
    g_variant_builder_add(&options, "{sv}", "directory", g_variant_new_boolean(TRUE));
  if (request.kind == FileChooserKind::kOpenFiles)
    g_variant_builder_add(&options, "{sv}", "multiple", g_variant_new_boolean(TRUE));
  if (request.kind != FileChooserKind::kPickFolder && !request.filters.empty())
    g_variant_builder_add(&options, "{sv}", "filters", FiltersVariant(request.filters));
  if (!request.folder.empty()) {
    g_variant_builder_add(&options, "{sv}", "current_folder",
                          g_variant_new_bytestring(request.folder.c_str()));
  }
  if (request.kind == FileChooserKind::kSaveFile) {
    const std::u16string name = ProposedSaveName(request.fileName, request.defaultExtension);
    if (!name.empty()) {
      g_variant_builder_add(&options, "{sv}", "current_name",
                            g_variant_new_string(NarrowText(name).c_str()));
    }
  }

  PortalFileChooserCall call;
  call.method = request.kind == FileChooserKind::kSaveFile ? "SaveFile" : "OpenFile";
  call.parameters.reset(
      g_variant_ref_sink(g_variant_new("(ssa{sv})", PortalParentWindow(request.owner).c_str(),
                                       NarrowText(request.title).c_str(), &options)));
  return call;
}

std::vector<std::filesystem::path> PathsFromPortalResponse(GVariant* response) {
  std::vector<std::filesystem::path> paths;
  if (response == nullptr || !g_variant_is_of_type(response, G_VARIANT_TYPE("(ua{sv})")))
    return paths;
  guint32 code = 0;
  GVariant* results = nullptr;
  g_variant_get(response, "(u@a{sv})", &code, &results);
  GVariant* uris =
      code == 0 ? g_variant_lookup_value(results, "uris", G_VARIANT_TYPE_STRING_ARRAY) : nullptr;
  if (uris != nullptr) {
    gsize count = 0;
    const gchar** texts = g_variant_get_strv(uris, &count);
    for (gsize i = 0; i < count; ++i) {
      gchar* host = nullptr;
      gchar* file = g_filename_from_uri(texts[i], &host, nullptr);
      const bool local = host == nullptr || g_strcmp0(host, "localhost") == 0;
      if (file != nullptr && local) paths.emplace_back(file);
      g_free(file);
      g_free(host);
    }
    g_free(texts);
    g_variant_unref(uris);
  }
  g_variant_unref(results);
  return paths;
}

std::optional<std::vector<std::filesystem::path>> ChooseWithPortal(
    const FileChooserRequest& request) {
  std::optional<BusConnection> bus = RunWithDeadline<BusConnection>(
      [] { return ConnectToBus(BusKind::kSession); }, kBusRequestDeadline);
  if (!bus || !*bus) return std::nullopt;
  return ShowAndWait(bus->get(), request);
}

}  // namespace crl::platform
