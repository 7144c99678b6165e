// A 6 MiB automation reply through two link endpoints over the real socket (encoding, the
// socket, line assembly and decoding), against socat relaying the same bytes from one Unix socket
// to another. Both report bytes per second of the reply's line.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "automation/link/link_endpoint.h"
#include "automation/link/link_message.h"
#include "platform/runtime/runtime_folder.h"

namespace {

using crl::link::LinkEndpoint;
using crl::link::LinkEndpointConfig;
using crl::link::LinkMessage;
using crl::link::MessageType;
using crl::platform::Json;

constexpr std::size_t kReplyBytes = 6 * 1024 * 1024;

Json ReplyPayload() {
  // Base64-like text, as image replies carry: nothing for the writer to escape.
  std::string data(kReplyBytes - 128, 'A');
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[i % 64];
  Json payload = Json::MakeObject();
  payload.Set("request_id", "bench");
  payload.Set("ok", true);
  Json result = Json::MakeObject();
  result.Set("data", std::move(data));
  payload.Set("result", std::move(result));
  return payload;
}

std::size_t LineBytes(const Json& payload) {
  return crl::link::EncodeLinkMessage(LinkMessage{"automation-response-bench",
                                                  MessageType::AutomationResponse, "RHV", payload,
                                                  0})
      .size();
}

std::filesystem::path BenchFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "crl-link-bench-XXXXXX").string();
    return std::filesystem::path(mkdtemp(pattern.data()));
  }();
  return folder;
}

void BM_EndpointReply(benchmark::State& state) {
  crl::platform::SetRuntimeFolderForTesting(BenchFolder());
  LinkEndpoint server;
  LinkEndpoint client;
  LinkEndpointConfig config;
  config.applicationId = "RHV";
  config.sessionNonce = "bench";
  config.listen = true;
  server.Start(config);
  config.applicationId = "cli";
  config.listen = false;
  client.Start(config);
  while (!server.IsPeerReady() || !client.IsPeerReady())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const Json payload = ReplyPayload();
  for (auto _ : state) {
    if (!server.Send(MessageType::AutomationResponse, payload, {}, server.CurrentConnection())) {
      state.SkipWithError("send refused");
      break;
    }
    std::vector<LinkMessage> received;
    while ((received = client.DrainReceived()).empty())
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    benchmark::DoNotOptimize(received);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * LineBytes(payload)));
  client.Stop();
  server.Stop();
}
BENCHMARK(BM_EndpointReply)->Unit(benchmark::kMillisecond)->UseRealTime();

int ListenOn(const std::string& path) {
  unlink(path.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  listen(fd, 1);
  return fd;
}

int ConnectTo(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  for (int attempt = 0; attempt < 2000; ++attempt) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return -1;
}

// socat relays from socket A to socket B; the reply's bytes go in at A and are read at B.
void BM_SocatRelay(benchmark::State& state) {
  const std::string in = (BenchFolder() / "socat-in").string();
  const std::string out = (BenchFolder() / "socat-out").string();
  const int listening = ListenOn(out);
  const std::string from = "UNIX-LISTEN:" + in;
  const std::string to = "UNIX-CONNECT:" + out;
  char* argv[] = {const_cast<char*>("socat"), const_cast<char*>("-b65536"),
                  const_cast<char*>(from.c_str()), const_cast<char*>(to.c_str()), nullptr};
  pid_t socat = -1;
  if (posix_spawnp(&socat, "socat", nullptr, nullptr, argv, environ) != 0) {
    state.SkipWithError("socat is not installed");
    return;
  }
  const int writer = ConnectTo(in);
  const int reader = accept(listening, nullptr, nullptr);
  const std::string line = crl::link::EncodeLinkMessage(LinkMessage{
      "automation-response-bench", MessageType::AutomationResponse, "RHV", ReplyPayload(), 0});
  std::vector<char> buffer(65536);
  for (auto _ : state) {
    std::thread write([&] {
      std::size_t offset = 0;
      while (offset < line.size()) {
        const ssize_t sent = send(writer, line.data() + offset, line.size() - offset, MSG_NOSIGNAL);
        if (sent <= 0) break;
        offset += static_cast<std::size_t>(sent);
      }
    });
    std::size_t got = 0;
    while (got < line.size()) {
      const ssize_t count = recv(reader, buffer.data(), buffer.size(), 0);
      if (count <= 0) break;
      got += static_cast<std::size_t>(count);
    }
    write.join();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
  close(writer);
  close(reader);
  close(listening);
  kill(socat, SIGTERM);
  waitpid(socat, nullptr, 0);
}
BENCHMARK(BM_SocatRelay)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
