#pragma once

// A private message bus for tests of the D-Bus backends, so that stand-in services can be
// served without touching the user's own session.
#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/posix_file.h"
#include "platform/system/process_spawn.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/temp_folder.h"

namespace crl::platform::testing {

// dbus-daemon on a socket in a temporary folder.
class PrivateBus {
 public:
  explicit PrivateBus(const std::filesystem::path& folder) {
    const auto config = folder / "bus.conf";
    WriteFile(config,
              "<busconfig><type>session</type><listen>unix:path=" + (folder / "bus").string() +
                  "</listen><auth>EXTERNAL</auth>"
                  "<policy context=\"default\"><allow send_destination=\"*\"/>"
                  "<allow receive_sender=\"*\"/>"
                  "<allow own=\"*\"/></policy></busconfig>");
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    UniqueFd read(fds[0]), write(fds[1]);
    SpawnOptions options;
    options.program = FindProgramOnPath("dbus-daemon");
    if (options.program.empty()) return;
    options.arguments = {"--config-file=" + config.string(), "--nofork", "--nopidfile",
                         "--print-address=1"};
    options.standardOutput = write.get();
    options.standardError = -1;  // it complains about its descriptor limit when not root
    pid_ = SpawnProcess(options).pid;
    write.Reset();
    // The daemon prints its address once it listens.
    std::string text;
    char buffer[512];
    while (text.find('\n') == std::string::npos) {
      pollfd entry{read.get(), POLLIN, 0};
      if (::poll(&entry, 1, 5000) <= 0) return;
      const ssize_t n = ::read(read.get(), buffer, sizeof buffer);
      if (n <= 0) return;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    address_ = text.substr(0, text.find('\n'));
  }
  ~PrivateBus() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// A connection of our own to the bus at `address`, as a client of the bus; null when it fails.
inline GDBusConnection* ConnectToBus(const std::string& address) {
  return g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

// A stand-in for a bus service, served from a thread and main context of its own so that the
// backend under test can block on its calls. The interfaces of `introspection` are served at
// `objectPaths`, one path per interface in order; `handler` answers every call on that thread.
// Declare it after whatever the handler uses, so that it stops before that goes.
class StandInService {
 public:
  using Handler = std::function<void(const std::string& sender, const std::string& method,
                                     GVariant* parameters, GDBusMethodInvocation* invocation)>;

  StandInService(const std::string& address, const char* introspection,
                 std::vector<std::string> objectPaths, Handler handler)
      : objectPaths_(std::move(objectPaths)), handler_(std::move(handler)) {
    thread_ = std::thread([this, address, introspection] { Serve(address, introspection); });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return started_; });
  }
  ~StandInService() {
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
  StandInService(const StandInService&) = delete;
  StandInService& operator=(const StandInService&) = delete;

  bool Connected() const { return connection_ != nullptr; }
  GDBusConnection* Connection() const { return connection_; }

  // True when the bus made this connection the primary owner of the name (replacing any other).
  bool Own(const char* name) { return BusCall("RequestName", g_variant_new("(su)", name, 4u)); }
  // True when the bus released the name.
  bool Disown(const char* name) { return BusCall("ReleaseName", g_variant_new("(s)", name)); }

 private:
  bool BusCall(const char* method, GVariant* parameters) {
    if (connection_ == nullptr) {
      g_variant_unref(g_variant_ref_sink(parameters));
      return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        method, parameters, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply == nullptr) return false;
    guint32 code = 0;
    g_variant_get(reply, "(u)", &code);
    g_variant_unref(reply);
    return code == 1;
  }

  void Serve(const std::string& address, const char* introspection) {
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
    connection_ = ConnectToBus(address);
    std::vector<guint> ids;
    if (connection_ != nullptr) {
      static const GDBusInterfaceVTable vtable = {&StandInService::OnCall, nullptr, nullptr, {}};
      for (std::size_t i = 0; i < objectPaths_.size(); ++i) {
        ids.push_back(g_dbus_connection_register_object(connection_, objectPaths_[i].c_str(),
                                                        node->interfaces[i], &vtable, this, nullptr,
                                                        nullptr));
      }
      loop_ = g_main_loop_new(context_, FALSE);
    }
    {
      std::lock_guard lock(mutex_);
      started_ = true;
    }
    changed_.notify_all();
    if (loop_ != nullptr) g_main_loop_run(loop_);

    for (guint id : ids) {
      if (id != 0) g_dbus_connection_unregister_object(connection_, id);
    }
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
    static_cast<StandInService*>(self)->handler_(sender, method, parameters, invocation);
  }

  std::vector<std::string> objectPaths_;
  Handler handler_;
  std::thread thread_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;
};

// The tests of a suite share one private bus with one `Service` on it, made once for the suite
// because dbus-daemon is slow to start. Each test runs with the private bus as its session bus
// and is skipped when dbus-daemon could not run. `Service` answers Ready() and Calls().
template <typename Service>
class PrivateBusTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder();
    bus_ = new PrivateBus(folder_->path());
    if (!bus_->Address().empty()) service_ = new Service(bus_->Address());
  }
  static void TearDownTestSuite() {
    delete service_;
    delete bus_;
    delete folder_;
    service_ = nullptr;
    bus_ = nullptr;
    folder_ = nullptr;
  }
  void SetUp() override {
    if (service_ == nullptr || !service_->Ready()) GTEST_SKIP() << "dbus-daemon could not run";
    sessionBus_.emplace("DBUS_SESSION_BUS_ADDRESS", bus_->Address().c_str());
    callsBefore_ = service_->Calls().size();
  }
  // What the service was asked since the test began.
  auto NewCalls() {
    auto calls = service_->Calls();
    return decltype(calls)(calls.begin() + static_cast<std::ptrdiff_t>(callsBefore_), calls.end());
  }

  static inline TempFolder* folder_ = nullptr;
  static inline PrivateBus* bus_ = nullptr;
  static inline Service* service_ = nullptr;
  std::optional<ScopedEnvironment> sessionBus_;
  std::size_t callsBefore_ = 0;
};

}  // namespace crl::platform::testing
