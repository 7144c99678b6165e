// Frames per second of a 1080p lower third drawn by the graphic renderer, beside the ffmpeg
// program drawing the same layout with its drawbox and drawtext filters, in one run with the
// same thread count on both sides and the same font file: two text lines with an outline and a
// shadow (the first changing every frame), a rounded bar and a stroked accent line.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "graphics/renderer/graphic_renderer.h"
#include "graphics/testing/graphic_fixture.h"
#include "platform/threads/parallel_for_pool.h"

extern char** environ;

namespace {

using rhv::project::Curve;
using rhv::project::GraphicDefinition;
using rhv::project::GraphicNode;
using rhv::project::GraphicNodeKind;
namespace fixture = rhv::project::testing;

constexpr int kBenchFrames = 60;
// The interface's carried Urbanist: the renderer takes it from the program, ffmpeg from the file.
const char* const kFontFile = RHV_SOURCE_DIR "/resources/fonts/urbanist_regular.ttf";

void Solid(rhv::project::GraphicPaint& paint, double r, double g, double b) {
  paint.kind = rhv::project::GraphicPaintKind::Solid;
  paint.color.red = Curve(r);
  paint.color.green = Curve(g);
  paint.color.blue = Curve(b);
}

GraphicNode& Node(GraphicDefinition& def, std::string id, GraphicNodeKind kind, double x, double y) {
  GraphicNode& node = fixture::AddNode(def, std::move(id), kind);
  node.transform.positionX = Curve(x);
  node.transform.positionY = Curve(y);
  return node;
}

GraphicNode& Text(GraphicDefinition& def, std::string id, std::u16string text, double y,
                  double size) {
  GraphicNode& node = Node(def, std::move(id), GraphicNodeKind::Text, 420, y);
  node.text = std::move(text);
  node.size = Curve(size);
  node.boxWidth = Curve(600);
  node.align = rhv::project::TextAlign::Left;
  Solid(node.fill, 1, 1, 1);
  node.stroke.enabled = true;
  node.stroke.width = Curve(3);
  Solid(node.stroke.paint, 0, 0, 0);
  rhv::project::GraphicFilter shadow;
  shadow.kind = rhv::project::GraphicFilterKind::DropShadow;
  shadow.amount = Curve(80);
  shadow.offsetX = Curve(4);
  shadow.offsetY = Curve(4);
  shadow.radius = Curve(0);
  shadow.color.red = shadow.color.green = shadow.color.blue = Curve(0);
  node.filters = {shadow};
  return node;
}

GraphicDefinition LowerThird() {
  GraphicDefinition def = fixture::BasicGraphic();
  def.fonts[0].family = u"Urbanist";
  def.fonts[0].assetPath = "embedded://fonts/Urbanist";
  fixture::AddParameter(def, "headline", rhv::project::GraphicParameterKind::Text);
  GraphicNode& bar = Node(def, "bar", GraphicNodeKind::Rectangle, 420, 880);
  bar.width = Curve(720);
  bar.height = Curve(180);
  bar.cornerRadius = Curve(24);
  Solid(bar.fill, 0.1, 0.2, 0.6);
  GraphicNode& accent = Node(def, "accent", GraphicNodeKind::Path, 80, 960);
  accent.segments[0].control1X = Curve(200);
  accent.segments[0].control2X = Curve(500);
  accent.segments[0].endX = Curve(680);
  accent.stroke.enabled = true;
  accent.stroke.width = Curve(6);
  Solid(accent.stroke.paint, 1, 0.8, 0);
  Text(def, "headline", u"Breaking news", 850, 64);
  Text(def, "subtitle", u"Live from the studio", 920, 40);
  fixture::Bind(def, "headline", "headline", "text");
  return def;
}

unsigned BenchThreads() {
  return crl::platform::ProcessPoolParticipants(std::thread::hardware_concurrency());
}

struct Scene {
  std::shared_ptr<crl::ui::GraphicsDevice> device = crl::ui::GraphicsDevice::Create(true, true, 0);
  rhv::gfx::GraphicRenderer renderer;
  GraphicDefinition definition = LowerThird();
  rhv::project::GraphicInstance instance;
  int frame = 0;

  Scene() {
    renderer.SetGraphicsDevice(device);
    instance.definitionId = definition.id;
    instance.overrides.resize(1);
    instance.overrides[0].parameterId = "headline";
  }

  // One frame whose headline differs from the last one's, composited and finished.
  bool Render() {
    instance.overrides[0].value.text = u"Breaking news " + std::u16string(1, u'0' + frame % 10) +
                                       std::u16string(1, u'0' + (frame / 10) % 10);
    ++frame;
    rhv::gfx::GraphicRenderRequest request;
    request.width = 1920;
    request.height = 1080;
    request.definition = &definition;
    request.instance = &instance;
    request.gpuShapes = true;
    return renderer.Render(request).has_value();
  }
};

// User plus system time of this process (every thread) or of its waited-for children.
double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Throughput {
  double fps = 0.0;
  double cpuMsPerFrame = 0.0;
};

Throughput FfmpegLowerThird() {
  const std::string threads = std::to_string(BenchThreads());
  const std::string font = std::string("fontfile=") + kFontFile;
  const std::string text =
      "drawtext=" + font + ":text='Breaking news %{frame_num}':x=120:y=818:fontsize=64:" +
      "fontcolor=white:borderw=3:bordercolor=black:shadowx=4:shadowy=4:shadowcolor=black@0.8";
  const std::string subtitle =
      "drawtext=" + font + ":text='Live from the studio':x=120:y=900:fontsize=40:" +
      "fontcolor=white:borderw=3:bordercolor=black:shadowx=4:shadowy=4:shadowcolor=black@0.8";
  const std::string filters = "drawbox=x=60:y=790:w=720:h=180:color=0x1a3399:t=fill," +
                              std::string("drawbox=x=80:y=957:w=600:h=6:color=0xffcc00:t=fill,") +
                              text + "," + subtitle;
  std::vector<std::string> arguments = {"ffmpeg", "-v", "error", "-threads", threads,
                                        "-filter_threads", threads, "-f", "lavfi", "-i",
                                        "color=c=black@0.0:s=1920x1080:r=30,format=bgra",
                                        "-frames:v", std::to_string(kBenchFrames), "-vf", filters,
                                        "-f", "null", "-"};
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  const double cpuBefore = CpuSeconds(RUSAGE_CHILDREN);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return {};
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {kBenchFrames / seconds,
          (CpuSeconds(RUSAGE_CHILDREN) - cpuBefore) * 1000.0 / kBenchFrames};
}

void BM_LowerThird1080p(benchmark::State& state) {
  Scene scene;
  for (auto _ : state)
    benchmark::DoNotOptimize(scene.Render());
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LowerThird1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  {
    Scene scene;
    if (!scene.Render()) {
      std::printf("the lower third could not be rendered: %s\n", scene.renderer.LastError().c_str());
      return 1;
    }
    const double cpuBefore = CpuSeconds(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBenchFrames; ++i)
      scene.Render();
    const double ours =
        kBenchFrames /
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double oursCpu = (CpuSeconds(RUSAGE_SELF) - cpuBefore) * 1000.0 / kBenchFrames;
    const Throughput ffmpeg = FfmpegLowerThird();
    const double theirs = ffmpeg.fps;
    const rhv::gfx::GraphicRenderStats stats = scene.renderer.Stats();
    std::printf("per frame: shapes %.1f ms (filled %llu, vector %llu, cached %llu), final "
                "composition %.1f ms\n",
                (stats.shape_bounds_us + stats.shape_resolve_us + stats.shape_lookup_us +
                 stats.shape_record_us + stats.shape_cpufill_us) /
                    1000.0 / (kBenchFrames + 1),
                static_cast<unsigned long long>(stats.cpu_shapes),
                static_cast<unsigned long long>(stats.gpu_shapes),
                static_cast<unsigned long long>(stats.gpu_shape_hits),
                stats.final_comp_us / 1000.0 / (kBenchFrames + 1));
    std::printf(
        "1080p lower third, text changing every frame, %u threads: ours %.1f fps (CPU %.1f ms a "
        "frame), ffmpeg drawbox and drawtext %.1f fps (CPU %.1f ms a frame, its start-up "
        "included), ratio %.2fx\n",
        BenchThreads(), ours, oursCpu, theirs, ffmpeg.cpuMsPerFrame,
        theirs > 0 ? ours / theirs : 0.0);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
