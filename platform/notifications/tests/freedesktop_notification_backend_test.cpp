// The real backend against a stand-in notification server on a private bus, so that requests and
// signals are checked as a desktop's server would see and send them.
#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/identity/app_identity.h"
#include "platform/notifications/desktop_notifier.h"
#include "platform/notifications/notification_backend.h"
#include "platform/notifications/tests/scripted_windows.h"
#include "platform/system/tests/private_bus.h"
#include "platform/system/tests/test_support.h"

namespace crl::platform {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
  </interface>
</node>)";

GDBusConnection* ConnectTo(const std::string& address) {
  return g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

// What the stand-in server was asked, flattened to text.
struct ServerCall {
  std::string method;
  std::vector<std::string> values;
  guint32 answered = 0;  // the id a Notify was given
};

// A notification server that speaks markup, served from a thread of its own.
class StandInServer {
 public:
  explicit StandInServer(const std::string& address) {
    thread_ = std::thread([this, address] { Serve(address); });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return started_; });
  }
  ~StandInServer() {
    if (loop_ != nullptr) {
      g_main_context_invoke(
          context_,
          [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
          },
          loop_);
    }
    thread_.join();
  }

  bool Ready() const { return owned_; }
  std::vector<ServerCall> Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // The client's unique name, from its last Notify.
  std::string Client() {
    std::lock_guard lock(mutex_);
    return client_;
  }
  void Emit(const char* member, GVariant* parameters) {
    g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", member, parameters, nullptr);
    g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
  }

 private:
  void Serve(const std::string& address) {
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    connection_ = ConnectTo(address);
    guint id = 0;
    if (connection_ != nullptr) {
      static const GDBusInterfaceVTable vtable = {&StandInServer::OnCall, nullptr, nullptr, {}};
      id = g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications",
                                             node->interfaces[0], &vtable, this, nullptr, nullptr);
      GVariant* reply = g_dbus_connection_call_sync(
          connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
          G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
      if (reply != nullptr) {
        guint32 code = 0;
        g_variant_get(reply, "(u)", &code);
        owned_ = code == 1;
        g_variant_unref(reply);
      }
      loop_ = g_main_loop_new(context_, FALSE);
    }
    {
      std::lock_guard lock(mutex_);
      started_ = true;
    }
    changed_.notify_all();
    if (loop_ != nullptr) g_main_loop_run(loop_);

    if (id != 0) g_dbus_connection_unregister_object(connection_, id);
    if (connection_ != nullptr) {
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    }
    if (loop_ != nullptr) g_main_loop_unref(loop_);
    g_dbus_node_info_unref(node);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  static void OnCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                     const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                     gpointer self) {
    static_cast<StandInServer*>(self)->Answer(sender, method, parameters, invocation);
  }

  void Answer(const std::string& sender, const std::string& method, GVariant* parameters,
              GDBusMethodInvocation* invocation) {
    std::lock_guard lock(mutex_);
    if (method == "GetCapabilities") {
      const gchar* capabilities[] = {"body", "body-markup", "actions", nullptr};
      g_dbus_method_invocation_return_value(
          invocation, g_variant_new("(^as)", const_cast<gchar**>(capabilities)));
      return;
    }
    ServerCall call{method, {}};
    if (method == "CloseNotification") {
      guint32 id = 0;
      g_variant_get(parameters, "(u)", &id);
      call.values.push_back(std::to_string(id));
      calls_.push_back(call);
      g_dbus_method_invocation_return_value(invocation, nullptr);
      return;
    }
    const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    guint32 replaces = 0;
    gint32 timeout = 0;
    GVariantIter* actions = nullptr;
    GVariant* hints = nullptr;
    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &summary, &body,
                  &actions, &hints, &timeout);
    call.values = {app, std::to_string(replaces), icon, summary, body};
    const gchar* action = nullptr;
    while (g_variant_iter_next(actions, "&s", &action))
      call.values.push_back(std::string("action:") + action);
    g_variant_iter_free(actions);
    gboolean transient = FALSE;
    if (g_variant_lookup(hints, "transient", "b", &transient) && transient) {
      call.values.push_back("transient");
    }
    g_variant_unref(hints);
    call.values.push_back("timeout:" + std::to_string(timeout));
    call.answered = replaces != 0 ? replaces : nextId_++;
    calls_.push_back(call);
    client_ = sender;
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", call.answered));
  }

  std::thread thread_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  bool owned_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;
  std::vector<ServerCall> calls_;
  std::string client_;
  guint32 nextId_ = 41;
};

// Everything the backend reports until a notification is closed, or until the deadline.
std::vector<NotificationEvent> EventsUntilClosed(NotificationBackend& backend) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::vector<NotificationEvent> events;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const NotificationEvent& event : backend.TakeEvents()) {
      events.push_back(event);
      if (event.kind == NotificationEvent::Kind::kClosed) return events;
    }
    std::this_thread::yield();
  }
  return events;
}

class FreedesktopNotificationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::TempFolder();
    bus_ = new testing::PrivateBus(folder_->Path());
    if (!bus_->Address().empty()) server_ = new StandInServer(bus_->Address());
  }
  static void TearDownTestSuite() {
    delete server_;
    delete bus_;
    delete folder_;
    server_ = nullptr;
    bus_ = nullptr;
    folder_ = nullptr;
  }
  void SetUp() override {
    if (server_ == nullptr || !server_->Ready()) GTEST_SKIP() << "dbus-daemon could not run";
    sessionBus_.emplace("DBUS_SESSION_BUS_ADDRESS", bus_->Address().c_str());
    callsBefore_ = server_->Calls().size();
  }
  std::vector<ServerCall> NewCalls() {
    auto calls = server_->Calls();
    return {calls.begin() + static_cast<std::ptrdiff_t>(callsBefore_), calls.end()};
  }

  static inline testing::TempFolder* folder_ = nullptr;
  static inline testing::PrivateBus* bus_ = nullptr;
  static inline StandInServer* server_ = nullptr;
  std::optional<testing::ScopedEnvironment> sessionBus_;
  std::size_t callsBefore_ = 0;
};

MATCHER_P2(IsCall, method, values, "") {
  return arg.method == method && arg.values == values;
}

TEST_F(FreedesktopNotificationTest, NotifyAndCloseReachTheServerWithEscapedMarkup) {
  auto backend = MakeFreedesktopNotificationBackend();
  NotificationRequest request{u"Corlane", u"Export <done>", u"Tom & Jerry <b>cut</b>.mp4", 0,
                              10000};
  const std::optional<NotificationId> id = backend->Notify(request);
  ASSERT_TRUE(id.has_value());
  EXPECT_TRUE(backend->Close(*id));
  const std::vector<std::string> notify = {"Corlane",
                                           "0",
                                           "application-x-executable",
                                           "Export <done>",
                                           "Tom &amp; Jerry &lt;b&gt;cut&lt;/b&gt;.mp4",
                                           "action:default",
                                           "action:Corlane",
                                           "transient",
                                           "timeout:10000"};
  EXPECT_THAT(NewCalls(), ElementsAre(IsCall("Notify", notify),
                                      IsCall("CloseNotification",
                                             std::vector<std::string>{std::to_string(*id)})));
}

TEST_F(FreedesktopNotificationTest, SignalsFromTheServerBecomeEventsAndForgedOnesAreDropped) {
  auto backend = MakeFreedesktopNotificationBackend();
  const std::optional<NotificationId> id =
      backend->Notify({u"Corlane", u"Export", u"Done.", 0, 10000});
  ASSERT_TRUE(id.has_value());

  // Another peer on the bus sends a click straight to the client. Its follow-up call returns
  // only once the bus has passed the forgery on, so it reaches the client before the real one.
  GDBusConnection* forger = ConnectTo(bus_->Address());
  ASSERT_NE(forger, nullptr);
  g_dbus_connection_emit_signal(forger, server_->Client().c_str(), "/org/freedesktop/Notifications",
                                "org.freedesktop.Notifications", "ActionInvoked",
                                g_variant_new("(us)", *id, "default"), nullptr);
  GVariant* pong = g_dbus_connection_call_sync(
      forger, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
      nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (pong != nullptr) g_variant_unref(pong);
  g_dbus_connection_close_sync(forger, nullptr, nullptr);
  g_object_unref(forger);

  server_->Emit("ActionInvoked", g_variant_new("(us)", *id, "reply"));  // not the click
  server_->Emit("ActionInvoked", g_variant_new("(us)", *id, "default"));
  server_->Emit("NotificationClosed", g_variant_new("(uu)", *id, 2u));
  EXPECT_THAT(EventsUntilClosed(*backend),
              ElementsAre(NotificationEvent{*id, NotificationEvent::Kind::kClicked},
                          NotificationEvent{*id, NotificationEvent::Kind::kClosed}));
}

TEST_F(FreedesktopNotificationTest, AClickOnTheDesktopRaisesTheAttachedWindow) {
  auto windows = std::make_shared<testing::ScriptedWindows>();
  windows->Open(7);
  windows->SetMinimised(7, true);
  auto previousWindows = SetWindowActivationBackend(windows);
  auto previousBackend = SetNotificationBackend(MakeFreedesktopNotificationBackend());
  {
    DesktopNotifier notifier;
    notifier.AttachWindow(7);
    EXPECT_TRUE(notifier.Show(u"Export finished", u"Done."));
    const auto shown = NewCalls();
    if (shown.size() == 1) {
      server_->Emit("ActionInvoked", g_variant_new("(us)", shown[0].answered, "default"));
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (windows->Calls().empty() && std::chrono::steady_clock::now() < deadline) {
        notifier.Tick(0.0);
        std::this_thread::yield();
      }
      EXPECT_THAT(windows->Calls(), ElementsAre("Restore", "BringToFront"));
      const auto calls = NewCalls();
      ASSERT_EQ(calls.size(), 2u);
      EXPECT_THAT(calls[1], IsCall("CloseNotification",
                                   std::vector<std::string>{std::to_string(shown[0].answered)}));
    } else {
      ADD_FAILURE() << "expected one Notify, got " << shown.size() << " calls";
    }
  }
  SetNotificationBackend(previousBackend);
  SetWindowActivationBackend(previousWindows);
}

TEST(NotificationBackendWithoutServerTest, EveryRequestIsRefusedAtOnce) {
  testing::TempFolder folder;
  const std::string missing = "unix:path=" + (folder.Path() / "no-bus").string();
  testing::ScopedEnvironment sessionBus("DBUS_SESSION_BUS_ADDRESS", missing.c_str());
  std::shared_ptr<NotificationBackend> backends[] = {
      std::make_shared<UnavailableNotificationBackend>(), MakeFreedesktopNotificationBackend()};
  for (const auto& backend : backends) {
    EXPECT_FALSE(backend->Notify({u"Corlane", u"Export", u"Done.", 0, 10000}).has_value());
    EXPECT_FALSE(backend->Close(1));
    EXPECT_THAT(backend->TakeEvents(), IsEmpty());
  }
}

}  // namespace
}  // namespace crl::platform
