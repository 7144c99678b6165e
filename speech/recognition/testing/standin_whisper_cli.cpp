// A stand-in for the whisper command-line program that the speech tests run in its place. It
// takes exactly the program's ten arguments in their order, prints "progress = N%" lines,
// writes "<output base>.json" in the program's full JSON form and exits with 0. The environment
// picks what it does:
//   RHV_STANDIN_WHISPER_MODE  "fail" exits with 3, "wait" prints its first progress and then
//                             waits to be ended, "invalid" writes a transcript that is no JSON;
//                             anything else succeeds.
//   RHV_STANDIN_WHISPER_COPY  a path the WAV it was given is copied to, so a test can inspect it.
// The transcript has two segments that split the WAV's duration (read from its header) in
// halves: "hello world" and a non-speech marker.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

std::uint32_t Read32(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

// Milliseconds of sound in a PCM WAV, from its "fmt " and "data" chunks; 0 when unreadable.
std::uint64_t WavMilliseconds(const std::string& bytes) {
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return 0;
  std::uint32_t byteRate = 0;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    const std::uint32_t size = Read32(bytes, at + 4);
    if (id == "fmt " && at + 16 <= bytes.size()) byteRate = Read32(bytes, at + 16);
    if (id == "data") return byteRate == 0 ? 0 : std::uint64_t{size} * 1000 / byteRate;
    at += 8 + size + (size & 1);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() != 10 || args[0] != "--model" || args[2] != "--file" || args[4] != "--language" ||
      args[6] != "--output-json-full" || args[7] != "--output-file" || args[9] != "--print-progress") {
    std::fprintf(stderr, "unexpected arguments\n");
    return 2;
  }
  std::ifstream wavIn(args[3], std::ios::binary);
  const std::string wav((std::istreambuf_iterator<char>(wavIn)), std::istreambuf_iterator<char>());
  if (const char* copy = std::getenv("RHV_STANDIN_WHISPER_COPY")) {
    std::ofstream(copy, std::ios::binary) << wav;
  }
  const char* modeText = std::getenv("RHV_STANDIN_WHISPER_MODE");
  const std::string mode = modeText != nullptr ? modeText : "";
  std::printf("whisper_init_from_file: loading model from '%s'\n", args[1].c_str());
  std::printf("progress = 10%%\n");
  std::fflush(stdout);
  if (mode == "fail") return 3;
  if (mode == "wait") {
    for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::fprintf(stderr, "progress = 60%%\r\n");
  std::fflush(stderr);
  const std::uint64_t ms = WavMilliseconds(wav);
  std::ofstream out(args[8] + ".json", std::ios::binary);
  if (mode == "invalid") {
    out << "{\"transcription\": [";
  } else {
    out << "{\"result\":{\"language\":\"" << args[5] << "\"},\"transcription\":["
        << "{\"offsets\":{\"from\":0,\"to\":" << ms / 2 << "},\"text\":\" hello world\","
        << "\"tokens\":[{\"text\":\"[_BEG_]\",\"p\":0.2},{\"text\":\" hello\",\"p\":0.75},"
        << "{\"text\":\" world\",\"p\":0.25}]},"
        << "{\"offsets\":{\"from\":" << ms / 2 << ",\"to\":" << ms << "},\"text\":\" [BLANK_AUDIO]\"}]}";
  }
  out.close();
  std::printf("progress = 100%%\n");
  return 0;
}
