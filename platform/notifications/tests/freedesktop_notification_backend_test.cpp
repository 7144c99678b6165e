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
#include "platform/system/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/temp_folder.h"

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

// What the stand-in server was asked, flattened to text.
struct ServerCall {
  std::string method;
  std::vector<std::string> values;
  guint32 answered = 0;  // the id a Notify was given
};

// A notification server that speaks markup, served from a thread of its own.
class StandInServer {
 public:
  explicit StandInServer(const std::string& address)
      : service_(address, kIntrospection, {"/org/freedesktop/Notifications"},
                 [this](const std::string& sender, const std::string& method, GVariant* parameters,
                        GDBusMethodInvocation* invocation) {
                   Answer(sender, method, parameters, invocation);
                 }) {
    owned_ = service_.Own("org.freedesktop.Notifications");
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
    g_dbus_connection_emit_signal(service_.Connection(), nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", member, parameters, nullptr);
    g_dbus_connection_flush_sync(service_.Connection(), nullptr, nullptr);
  }

 private:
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

  std::mutex mutex_;
  std::vector<ServerCall> calls_;
  std::string client_;
  guint32 nextId_ = 41;
  bool owned_ = false;
  testing::StandInService service_;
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

class FreedesktopNotificationTest : public testing::PrivateBusTest<StandInServer> {};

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
  GDBusConnection* forger = testing::ConnectToBus(bus_->Address());
  ASSERT_NE(forger, nullptr);
  g_dbus_connection_emit_signal(forger, service_->Client().c_str(),
                                "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                "ActionInvoked", g_variant_new("(us)", *id, "default"), nullptr);
  GVariant* pong = g_dbus_connection_call_sync(
      forger, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
      nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (pong != nullptr) g_variant_unref(pong);
  g_dbus_connection_close_sync(forger, nullptr, nullptr);
  g_object_unref(forger);

  service_->Emit("ActionInvoked", g_variant_new("(us)", *id, "reply"));  // not the click
  service_->Emit("ActionInvoked", g_variant_new("(us)", *id, "default"));
  service_->Emit("NotificationClosed", g_variant_new("(uu)", *id, 2u));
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
      service_->Emit("ActionInvoked", g_variant_new("(us)", shown[0].answered, "default"));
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
  const std::string missing = "unix:path=" + (folder.path() / "no-bus").string();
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
