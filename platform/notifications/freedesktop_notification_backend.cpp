#include <gio/gio.h>

#include <mutex>
#include <string>
#include <utility>

#include "platform/notifications/notification_backend.h"
#include "platform/system/dbus_bus.h"
#include "platform/system/deadline_call.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

constexpr const char* kServerName = "org.freedesktop.Notifications";
constexpr const char* kServerPath = "/org/freedesktop/Notifications";
constexpr const char* kServerInterface = "org.freedesktop.Notifications";
// The icon theme's generic program icon: the window's own icon is not the server's to find.
constexpr const char* kAppIcon = "application-x-executable";

// Servers that speak markup would read "<" and "&" in a file name as tags.
std::string EscapeMarkup(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

bool ServerSpeaksMarkup(GDBusConnection* bus) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kServerName, kServerPath, kServerInterface, "GetCapabilities", nullptr,
      G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr, nullptr);
  if (reply == nullptr) return false;
  GVariantIter* capabilities = nullptr;
  g_variant_get(reply, "(as)", &capabilities);
  bool markup = false;
  const gchar* capability = nullptr;
  while (g_variant_iter_next(capabilities, "&s", &capability)) {
    if (std::string(capability) == "body-markup") markup = true;
  }
  g_variant_iter_free(capabilities);
  g_variant_unref(reply);
  return markup;
}

bool CallClose(GDBusConnection* bus, NotificationId id);

struct NotifyText {
  std::string appName, title, message, actionLabel;
  NotificationId replaces = 0;
  std::int32_t timeoutMs = 0;
};

struct NotifyAnswer {
  NotificationId id = 0;  // 0 when refused
  std::string server;     // the unique bus name that answered
};

using SharedBus = std::shared_ptr<GDBusConnection>;

SharedBus ShareBus(GDBusConnection* bus) {
  return SharedBus(static_cast<GDBusConnection*>(g_object_ref(bus)), g_object_unref);
}

// A notification shown after the caller gave up would never be taken away.
void CloseLateNotification(GDBusConnection* bus, const NotifyAnswer& late) {
  if (late.id != 0) CallClose(bus, late.id);
}

NotifyAnswer CallNotify(GDBusConnection* bus, const NotifyText& text) {
  const std::string body = ServerSpeaksMarkup(bus) ? EscapeMarkup(text.message) : text.message;
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  // "default" is the click on the notification itself; the label names the program it raises.
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", text.actionLabel.c_str());
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1));
  // Shown now or not at all: it is not kept in the server's history for later.
  g_variant_builder_add(&hints, "{sv}", "transient", g_variant_new_boolean(TRUE));

  GDBusMessage* call =
      g_dbus_message_new_method_call(kServerName, kServerPath, kServerInterface, "Notify");
  g_dbus_message_set_body(
      call, g_variant_new("(susssasa{sv}i)", text.appName.c_str(), text.replaces, kAppIcon,
                          text.title.c_str(), body.c_str(), &actions, &hints, text.timeoutMs));
  GDBusMessage* reply = g_dbus_connection_send_message_with_reply_sync(
      bus, call, G_DBUS_SEND_MESSAGE_FLAGS_NONE, kBusCallTimeoutMs, nullptr, nullptr, nullptr);
  g_object_unref(call);
  NotifyAnswer answer;
  if (reply == nullptr) return answer;
  GVariant* values = g_dbus_message_get_body(reply);
  if (g_dbus_message_get_message_type(reply) == G_DBUS_MESSAGE_TYPE_METHOD_RETURN &&
      values != nullptr && g_variant_is_of_type(values, G_VARIANT_TYPE("(u)")) &&
      g_dbus_message_get_sender(reply) != nullptr) {
    g_variant_get(values, "(u)", &answer.id);
    answer.server = g_dbus_message_get_sender(reply);
  }
  g_object_unref(reply);
  return answer;
}

bool CallClose(GDBusConnection* bus, NotificationId id) {
  GVariant* reply =
      g_dbus_connection_call_sync(bus, kServerName, kServerPath, kServerInterface,
                                  "CloseNotification", g_variant_new("(u)", id), nullptr,
                                  G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr, nullptr);
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

// Keeps one connection to the session bus, so that the server's click and close signals for our
// notifications reach us. The signals are dispatched on a main context of our own, which
// TakeEvents drains without waiting.
class FreedesktopNotificationBackend final : public NotificationBackend {
 public:
  FreedesktopNotificationBackend() : context_(g_main_context_new()) {}
  ~FreedesktopNotificationBackend() override {
    Disconnect();
    g_main_context_unref(context_);
  }

  std::optional<NotificationId> Notify(const NotificationRequest& request) override {
    std::lock_guard lock(mutex_);
    if (!EnsureConnected()) return std::nullopt;
    NotifyText text{
        NarrowText(request.appName), NarrowText(request.title), NarrowText(request.message),
        NarrowText(request.appName), request.replaces,          request.timeoutMs};
    // The helper holds its own reference: it may outlive this call.
    SharedBus bus = ShareBus(connection_.get());
    auto answer = RunWithDeadline<std::pair<NotifyAnswer, SharedBus>>(
        [bus, text = std::move(text)] { return std::make_pair(CallNotify(bus.get(), text), bus); },
        kBusRequestDeadline,
        [](std::pair<NotifyAnswer, SharedBus>& late) {
          CloseLateNotification(late.second.get(), late.first);
        });
    if (!answer || answer->first.id == 0) return std::nullopt;
    server_ = answer->first.server;
    return answer->first.id;
  }

  bool Close(NotificationId id) override {
    std::lock_guard lock(mutex_);
    if (!connection_ || g_dbus_connection_is_closed(connection_.get())) return false;
    SharedBus bus = ShareBus(connection_.get());
    const std::optional<bool> closed =
        RunWithDeadline<bool>([bus, id] { return CallClose(bus.get(), id); }, kBusRequestDeadline);
    return closed.value_or(false);
  }

  std::vector<NotificationEvent> TakeEvents() override {
    std::lock_guard lock(mutex_);
    while (g_main_context_iteration(context_, FALSE)) {
    }
    return std::exchange(events_, {});
  }

 private:
  bool EnsureConnected() {
    if (connection_ && !g_dbus_connection_is_closed(connection_.get())) return true;
    Disconnect();
    std::optional<GDBusConnection*> connected = RunWithDeadline<GDBusConnection*>(
        [] { return ConnectToBus(BusKind::kSession).release(); }, kBusRequestDeadline,
        [](GDBusConnection*& late) { BusConnectionCloser{}(late); });
    if (!connected || *connected == nullptr) return false;
    connection_.reset(*connected);
    // The bus passes on only the broadcasts of the name's owner; OnSignal also checks the sender
    // of each signal, since a signal sent to us directly could come from anyone.
    g_main_context_push_thread_default(context_);
    subscription_ = g_dbus_connection_signal_subscribe(
        connection_.get(), kServerName, kServerInterface, nullptr, kServerPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &FreedesktopNotificationBackend::OnSignal, this, nullptr);
    g_main_context_pop_thread_default(context_);
    return true;
  }

  void Disconnect() {
    if (connection_ && subscription_ != 0) {
      g_dbus_connection_signal_unsubscribe(connection_.get(), subscription_);
    }
    subscription_ = 0;
    connection_.reset();
    server_.clear();
    // Signals already queued for the old connection are dropped.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    events_.clear();
  }

  static void OnSignal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                       const gchar* member, GVariant* parameters, gpointer self) {
    static_cast<FreedesktopNotificationBackend*>(self)->Receive(sender, member, parameters);
  }

  void Receive(const gchar* sender, const std::string& member, GVariant* parameters) {
    if (sender == nullptr || server_.empty() || server_ != sender) return;
    if (member == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      guint32 id = 0;
      const gchar* action = nullptr;
      g_variant_get(parameters, "(u&s)", &id, &action);
      if (std::string(action) == "default") {
        events_.push_back({id, NotificationEvent::Kind::kClicked});
      }
    } else if (member == "NotificationClosed" &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
      guint32 id = 0, reason = 0;
      g_variant_get(parameters, "(uu)", &id, &reason);
      events_.push_back({id, NotificationEvent::Kind::kClosed});
    }
  }

  std::mutex mutex_;
  GMainContext* context_;
  BusConnection connection_;
  guint subscription_ = 0;
  std::string server_;
  std::vector<NotificationEvent> events_;
};

}  // namespace

std::shared_ptr<NotificationBackend> MakeFreedesktopNotificationBackend() {
  return std::make_shared<FreedesktopNotificationBackend>();
}

}  // namespace crl::platform
