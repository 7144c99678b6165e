#include "media/capture/streams/stream_capture_stream.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include "media/capture/frames/capture_frame.h"
#include "media/capture/streams/stream_address.h"
#include "media/capture/writer/file_output.h"
#include "media/ffmpeg/ffmpeg_libraries.h"
#include "platform/text/text_conversion.h"
#include "platform/threads/thread_start.h"

namespace rhv::media::capture {
namespace {

// No single open, probe or read of a feed waits longer than this.
constexpr std::int64_t kTimeoutNanos = 8'000'000'000;
constexpr const char* kTimeoutMicros = "8000000";
constexpr std::size_t kMaxHeldPackets = 4096;
constexpr std::int64_t kMaxHeldBytes = 16777216;
constexpr int kEmptyAttemptsToGiveUp = 3;
constexpr std::int64_t kStopWithoutPacketsNanos = 150'000'000;
constexpr std::int64_t kStopWithPacketsNanos = 1'000'000'000;

struct InterruptState {
  const std::atomic<bool>* cancel = nullptr;
  std::int64_t deadline = 0;
};

int Interrupted(void* opaque) {
  const auto* state = static_cast<const InterruptState*>(opaque);
  return state->cancel->load() || SteadyNanos() >= state->deadline ? 1 : 0;
}

// Input and output of one remux, released together.
struct Remux {
  AVFormatContext* input = nullptr;
  AVFormatContext* output = nullptr;
  FileOutput file;
  std::vector<int> map;  // input stream index → output index, -1 for unmapped
  // AAC as transport streams carry it (ADTS) is turned into what MP4 holds.
  std::vector<AVBSFContext*> filters;
  int firstVideo = -1;
  std::deque<AVPacket*> held;
  std::int64_t heldBytes = 0;
  bool hasOrigin = false;
  std::int64_t originMicros = 0;

  ~Remux() {
    DropHeld();
    for (AVBSFContext*& filter : filters) av_bsf_free(&filter);
    if (output != nullptr) {
      output->pb = nullptr;
      avformat_free_context(output);
    }
    if (input != nullptr) avformat_close_input(&input);
  }
  void DropHeld() {
    for (AVPacket* packet : held) av_packet_free(&packet);
    held.clear();
    heldBytes = 0;
  }
};

std::int64_t PacketTime(const AVPacket* packet) {
  return packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
}

}  // namespace

void StreamCaptureStream::Session::SetStatus(std::u16string text) {
  std::lock_guard lock(statusMutex);
  statusText = std::move(text);
}

StreamCaptureStream::StreamCaptureStream() : session_(std::make_shared<Session>()) {}

StreamCaptureStream::~StreamCaptureStream() {
  Stop();
}

StreamRemuxResult StreamCaptureStream::RemuxStream(Session& session, const std::u16string& path,
                                                   const std::atomic<bool>& cancel,
                                                   const StreamRemuxHooks& hooks) {
  StreamRemuxResult result;
  if (session.address.empty() || path.empty()) {
    result.error = "A stream URL and an output file are required.";
    return result;
  }
  QuietFfmpegLogOnce();
  InterruptState interrupt{&cancel, SteadyNanos() + kTimeoutNanos};
  Remux remux;
  remux.input = avformat_alloc_context();
  if (remux.input == nullptr) {
    result.error = "The stream reader could not allocate its state.";
    return result;
  }
  remux.input->interrupt_callback = {&Interrupted, &interrupt};
  AVDictionary* options = nullptr;
  // Only the read timeout goes to every protocol: RTMP reads "timeout" as how long to listen.
  av_dict_set(&options, "rw_timeout", kTimeoutMicros, 0);
  const std::string scheme = StreamScheme(session.address);
  if (scheme == "rtsp" || scheme == "rtsps") av_dict_set(&options, "timeout", kTimeoutMicros, 0);
  av_dict_set(&options, "protocol_whitelist", StreamProtocolWhitelist(), 0);
  int code = avformat_open_input(&remux.input, session.address.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (code < 0) {
    remux.input = nullptr;
    result.error = cancel ? "The remux was canceled." : FfmpegErrorText(code);
    return result;
  }
  interrupt.deadline = SteadyNanos() + kTimeoutNanos;
  if (avformat_find_stream_info(remux.input, nullptr) < 0) {
    result.error = cancel ? "The remux was canceled." : "The stream described no media.";
    return result;
  }
  if (avformat_alloc_output_context2(&remux.output, nullptr, "mp4", nullptr) < 0 ||
      remux.output == nullptr) {
    result.error = "The output file could not be created.";
    return result;
  }
  remux.output->avoid_negative_ts = 0;
  remux.map.assign(remux.input->nb_streams, -1);
  remux.filters.assign(remux.input->nb_streams, nullptr);
  for (unsigned i = 0; i < remux.input->nb_streams; ++i) {
    const AVCodecParameters* parameters = remux.input->streams[i]->codecpar;
    if (parameters->codec_type != AVMEDIA_TYPE_VIDEO &&
        parameters->codec_type != AVMEDIA_TYPE_AUDIO) {
      continue;
    }
    // A codec the container cannot hold would make the whole part fail: it is left out.
    if (avformat_query_codec(remux.output->oformat, parameters->codec_id,
                             FF_COMPLIANCE_NORMAL) != 1) {
      continue;
    }
    AVStream* stream = avformat_new_stream(remux.output, nullptr);
    if (stream == nullptr) {
      result.error = "The remuxed stream table could not be created.";
      return result;
    }
    if (avcodec_parameters_copy(stream->codecpar, parameters) < 0) {
      result.error = "The remuxed stream parameters could not be copied.";
      return result;
    }
    stream->codecpar->codec_tag = 0;
    stream->time_base = remux.input->streams[i]->time_base;
    if (parameters->codec_id == AV_CODEC_ID_AAC) {
      const AVBitStreamFilter* adts = av_bsf_get_by_name("aac_adtstoasc");
      AVBSFContext* filter = nullptr;
      if (adts == nullptr || av_bsf_alloc(adts, &filter) < 0 ||
          avcodec_parameters_copy(filter->par_in, parameters) < 0) {
        av_bsf_free(&filter);
        result.error = "The remuxed stream parameters could not be copied.";
        return result;
      }
      filter->time_base_in = remux.input->streams[i]->time_base;
      if (av_bsf_init(filter) < 0 ||
          avcodec_parameters_copy(stream->codecpar, filter->par_out) < 0) {
        av_bsf_free(&filter);
        result.error = "The remuxed stream parameters could not be copied.";
        return result;
      }
      stream->codecpar->codec_tag = 0;
      remux.filters[i] = filter;
    }
    remux.map[i] = stream->index;
    if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && remux.firstVideo < 0) {
      remux.firstVideo = static_cast<int>(i);
    }
  }
  if (remux.output->nb_streams == 0) {
    result.error = "The stream has no video or audio to remux.";
    return result;
  }
  if (!remux.file.Open(path)) {
    result.error = "The output file could not be opened.";
    return result;
  }
  remux.output->pb = remux.file.Io();
  remux.output->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary* muxing = nullptr;
  // Fragments keep what was written playable; without video, one a second.
  if (remux.firstVideo >= 0) {
    av_dict_set(&muxing, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
  } else {
    av_dict_set(&muxing, "movflags", "empty_moov+default_base_moof", 0);
    av_dict_set(&muxing, "frag_duration", "1000000", 0);
  }
  code = avformat_write_header(remux.output, &muxing);
  av_dict_free(&muxing);
  if (code < 0) {
    result.error = "The remuxed file header could not be written.";
    return result;
  }

  int error = 0;
  const auto muxPacket = [&](AVPacket* packet, int index) -> bool {
    AVStream* in = remux.input->streams[index];
    AVStream* out = remux.output->streams[remux.map[index]];
    av_packet_rescale_ts(packet, in->time_base, out->time_base);
    packet->stream_index = out->index;
    packet->pos = -1;
    const int written = av_interleaved_write_frame(remux.output, packet);
    av_packet_unref(packet);
    if (written < 0) {
      if (remux.output->pb != nullptr && remux.output->pb->error != 0) {
        error = remux.output->pb->error;
        return false;
      }
      return true;  // this packet is lost; the part goes on
    }
    ++result.packetsWritten;
    if (hooks.packetWritten) hooks.packetWritten();
    if (result.packetsWritten == 1 && hooks.firstPacket) hooks.firstPacket();
    if (result.packetsWritten % 16 == 0 && hooks.bytesWritten) {
      hooks.bytesWritten(remux.file.Position());
    }
    return true;
  };
  const auto writePacket = [&](AVPacket* packet) -> bool {
    AVStream* in = remux.input->streams[packet->stream_index];
    const AVRational micros{1, 1000000};
    if (!remux.hasOrigin) {
      remux.originMicros = av_rescale_q(PacketTime(packet), in->time_base, micros);
      remux.hasOrigin = true;
    }
    const std::int64_t origin = av_rescale_q(remux.originMicros, micros, in->time_base);
    if (packet->pts != AV_NOPTS_VALUE) packet->pts -= origin;
    if (packet->dts != AV_NOPTS_VALUE) packet->dts -= origin;
    if (PacketTime(packet) < 0) return true;
    const int index = packet->stream_index;
    AVBSFContext* filter = remux.filters[index];
    if (filter == nullptr) return muxPacket(packet, index);
    if (av_bsf_send_packet(filter, packet) < 0) return true;  // the packet is lost
    while (av_bsf_receive_packet(filter, packet) == 0) {
      if (!muxPacket(packet, index)) return false;
    }
    return true;
  };

  AVPacket* packet = av_packet_alloc();
  bool started = remux.firstVideo < 0;
  while (packet != nullptr && error == 0) {
    interrupt.deadline = SteadyNanos() + kTimeoutNanos;
    if (av_read_frame(remux.input, packet) < 0) break;
    if (cancel) {
      av_packet_unref(packet);
      break;
    }
    if (packet->stream_index < 0 || packet->stream_index >= static_cast<int>(remux.map.size()) ||
        remux.map[packet->stream_index] < 0) {
      av_packet_unref(packet);
      continue;
    }
    if (!started) {
      if (packet->stream_index == remux.firstVideo) {
        if ((packet->flags & AV_PKT_FLAG_KEY) == 0) {
          av_packet_unref(packet);
          continue;
        }
        started = true;
        remux.originMicros = av_rescale_q(PacketTime(packet),
                                          remux.input->streams[packet->stream_index]->time_base,
                                          AVRational{1, 1000000});
        remux.hasOrigin = true;
        for (AVPacket* audio : remux.held) {
          if (error == 0) writePacket(audio);
        }
        remux.DropHeld();
        if (error == 0) writePacket(packet);
      } else {
        AVPacket* copy = av_packet_clone(packet);
        if (copy == nullptr) {
          error = AVERROR(ENOMEM);
        } else {
          remux.held.push_back(copy);
          remux.heldBytes += copy->size;
          while (remux.held.size() > kMaxHeldPackets || remux.heldBytes > kMaxHeldBytes) {
            remux.heldBytes -= remux.held.front()->size;
            av_packet_free(&remux.held.front());
            remux.held.pop_front();
          }
        }
      }
      av_packet_unref(packet);
      continue;
    }
    writePacket(packet);
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  remux.DropHeld();
  const int trailer = av_write_trailer(remux.output);
  if (error == 0 && trailer < 0) error = trailer;
  if (hooks.bytesWritten) hooks.bytesWritten(remux.file.Position());
  remux.output->pb = nullptr;
  if (!remux.file.Close() && error == 0) error = AVERROR(EIO);
  if (error != 0) {
    result.ok = false;
    result.error = "The recording could not be written to " + crl::platform::NarrowText(path) +
                   ": " + FfmpegErrorText(error);
    return result;
  }
  result.ok = result.packetsWritten > 0;
  if (result.packetsWritten == 0) result.error = "The remux wrote no packets.";
  return result;
}

bool StreamCaptureStream::Start(const std::string& address, const std::u16string& path,
                                std::int64_t takeStart) {
  Stop();
  address_ = ResolveStreamCredentials(address);
  path_ = path;
  takeStart_ = takeStart;
  Session& session = *session_;
  session.startOffset = 0;
  session.recordedDuration = 0;
  session.packetsWritten = 0;
  session.bytesWritten = 0;
  session.failed = false;
  session.reconnecting = false;
  session.reconnects = 0;
  {
    std::lock_guard lock(session.partsMutex);
    session.parts.clear();
  }
  session.SetStatus({});
  Wait();
  stopDeadline_ = 0;
  session.stop = false;
  if (address_.empty() || path_.empty()) {
    session.failed = true;
    session.SetStatus(u"A stream URL and an output file are required.");
    return false;
  }
  if (!IsProtocolSupported(address_)) {
    session.failed = true;
    const std::string scheme = StreamScheme(address_);
    session.SetStatus(scheme.empty()
                          ? u"A stream address must start with a network protocol, such as "
                            u"rtmp://, srt:// or http://."
                          : u"This build cannot open " + crl::platform::WidenText(scheme) +
                                u" feeds. Install a build that includes this network protocol, "
                                u"then try again.");
    return false;
  }
  session.address = address_;
  session.path = path_;
  session.takeStart = takeStart_;
  session.finished = false;
  session.active = true;
  session.startOffset = TicksSince(takeStart_, SteadyNanos());
  worker_ = crl::platform::StartThread({"stream-capture"},
                                       [session = session_] { Worker(session); });
  return true;
}

void StreamCaptureStream::Worker(std::shared_ptr<Session> shared) {
  Session& session = *shared;
  const std::u16string firstPath = session.path;
  int attempt = 0;
  int empty = 0;
  bool gaveUp = false;
  for (;;) {
    if (attempt == 0) {
      session.reconnecting = false;
      session.SetStatus({});
    }
    const std::int64_t attemptStart = TicksSince(session.takeStart, SteadyNanos());
    const std::int64_t base = session.bytesWritten;
    std::u16string currentPath;
    {
      std::lock_guard lock(session.statusMutex);
      currentPath = session.path;
    }
    StreamRemuxHooks hooks;
    hooks.packetWritten = [&] { ++session.packetsWritten; };
    hooks.bytesWritten = [&](std::int64_t bytes) { session.bytesWritten = base + bytes; };
    hooks.firstPacket = [&] {
      {
        std::lock_guard lock(session.partsMutex);
        session.parts.push_back({currentPath, attemptStart});
      }
      session.reconnecting = false;
      session.SetStatus({});
    };
    const StreamRemuxResult result = RemuxStream(session, currentPath, session.stop, hooks);
    if (result.packetsWritten > 0) {
      empty = 0;
    } else {
      session.bytesWritten = base;
      ++empty;
      std::error_code ignored;
      std::filesystem::remove(crl::platform::NarrowText(currentPath), ignored);
    }
    if (session.stop) break;
    if (result.packetsWritten == 0 && session.packetsWritten == 0 &&
        empty >= kEmptyAttemptsToGiveUp) {
      session.SetStatus(
          u"The network feed delivered no media after 3 attempts. Check the feed address and "
          u"network connection, then start a new take.");
      gaveUp = true;
      break;
    }
    ++attempt;
    session.reconnects = attempt;
    std::u16string text =
        u"Network feed interrupted. Reconnecting... The recording up to this point is intact.";
    if (!result.error.empty()) text += u" " + crl::platform::WidenText(result.error);
    // The text first: whoever sees the stream reconnecting also finds why.
    session.SetStatus(std::move(text));
    session.reconnecting = true;
    const std::int64_t wait =
        std::min<std::int64_t>(250LL << std::min(std::max(empty, 1) - 1, 5), 5000);
    {
      std::unique_lock lock(session.waitMutex);
      session.waitChanged.wait_for(lock, std::chrono::milliseconds(wait),
                                   [&] { return session.stop.load(); });
    }
    if (session.stop) break;
    std::lock_guard lock(session.statusMutex);
    session.path = StreamPartPath(firstPath, attempt);
  }
  if (gaveUp) {
    session.failed = true;
    session.recordedDuration = 0;
  } else {
    session.recordedDuration = std::max<std::int64_t>(
        0, TicksSince(session.takeStart, SteadyNanos()) - session.startOffset);
  }
  session.reconnecting = false;
  session.active = false;
  {
    std::lock_guard lock(session.finishMutex);
    session.finished = true;
  }
  session.finishChanged.notify_all();
}

void StreamCaptureStream::RequestStop() {
  Session& session = *session_;
  {
    std::lock_guard lock(session.waitMutex);
    session.stop = true;
  }
  session.waitChanged.notify_all();
  if (stopDeadline_ == 0) {
    stopDeadline_ = SteadyNanos() + (session.packetsWritten <= 0 ? kStopWithoutPacketsNanos
                                                                 : kStopWithPacketsNanos);
  }
}

void StreamCaptureStream::Wait() {
  if (!worker_.joinable()) return;
  Session& session = *session_;
  const std::int64_t deadline =
      stopDeadline_ != 0 ? stopDeadline_
                         : SteadyNanos() + (session.packetsWritten <= 0 ? kStopWithoutPacketsNanos
                                                                        : kStopWithPacketsNanos);
  bool finished = false;
  {
    std::unique_lock lock(session.finishMutex);
    finished = session.finishChanged.wait_for(
        lock, std::chrono::nanoseconds(std::max<std::int64_t>(deadline - SteadyNanos(), 0)),
        [&] { return session.finished.load(); });
  }
  if (finished) {
    worker_.join();
    std::lock_guard lock(session.statusMutex);
    path_ = session.path;
    return;
  }
  // The worker ends at its next network call, since the stop interrupts it, and then closes
  // its part by itself; it keeps the session it shares.
  worker_.detach();
  auto copy = std::make_shared<Session>();
  copy->address = session.address;
  copy->takeStart = session.takeStart;
  copy->startOffset = session.startOffset;
  copy->failed = session.failed.load();
  copy->reconnects = session.reconnects.load();
  copy->packetsWritten = session.packetsWritten.load();
  copy->bytesWritten = session.bytesWritten.load();
  copy->recordedDuration = std::max<std::int64_t>(
      0, TicksSince(session.takeStart, SteadyNanos()) - session.startOffset);
  {
    std::lock_guard lock(session.partsMutex);
    copy->parts = session.parts;
  }
  {
    std::lock_guard lock(session.statusMutex);
    copy->statusText = session.statusText;
  }
  session_ = std::move(copy);
}

void StreamCaptureStream::Stop() {
  RequestStop();
  Wait();
  session_->active = false;
  session_->reconnecting = false;
  stopDeadline_ = 0;
}

StreamCaptureStatus StreamCaptureStream::Status() const {
  const Session& session = *session_;
  StreamCaptureStatus status;
  status.failed = session.failed;
  // Running until the worker has ended: only then is its last part closed.
  status.running = !status.failed && !session.finished;
  status.reconnecting = !status.failed && session.reconnecting;
  status.reconnects = session.reconnects;
  status.packetsWritten = session.packetsWritten;
  status.bytesWritten = session.bytesWritten;
  {
    std::lock_guard lock(session.partsMutex);
    status.parts = session.parts;
  }
  std::lock_guard lock(session.statusMutex);
  status.statusText = session.statusText;
  return status;
}

}  // namespace rhv::media::capture
