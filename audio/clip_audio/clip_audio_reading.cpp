#include "audio/clip_audio/clip_audio_reading.h"

#include <algorithm>
#include <cmath>

#include "platform/time/tick_math.h"
#include "project/records/transition_timing.h"

namespace rhv::engine {

int64_t TicksToFrames(int64_t ticks, int32_t sampleRate) {
  return crl::MulDiv128(ticks, sampleRate, kTicksPerSecond);
}

int64_t FramesToTicks(int64_t frames, int32_t sampleRate) {
  return crl::MulDiv128(frames, kTicksPerSecond, sampleRate);
}

void ApplyChannelMode(int mode, float* frames, int64_t frameCount, int channels) {
  if (frames == nullptr || frameCount <= 0 || channels <= 0 || mode == 0 || mode == 2) return;
  const size_t width = static_cast<size_t>(channels);
  for (int64_t f = 0; f < frameCount; ++f) {
    float* frame = frames + static_cast<size_t>(f) * width;
    float value;
    if (mode == 1) {
      double sum = 0.0;
      for (size_t c = 0; c < width; ++c)
        sum += frame[c];
      value = static_cast<float>(sum / static_cast<double>(channels));
    } else if (mode == 4) {
      value = frame[channels > 1 ? 1 : 0];
    } else {
      value = frame[0];
    }
    std::fill(frame, frame + width, value);
  }
}

project::Clip ExtendClipForCrossfades(const project::Clip& clip, int64_t mediaDuration,
                                      const std::vector<project::Transition>& transitions) {
  const int64_t start = clip.timelineStart;
  const int64_t end = start + clip.timelineDuration;
  int64_t lo = start;
  int64_t hi = end;
  for (const project::Transition& transition : transitions) {
    if (transition.duration <= 0 || !project::IsAudioCrossfadeTransition(transition.type)) continue;
    if (transition.outgoingClipId != clip.id && transition.incomingClipId != clip.id) continue;
    const int64_t first = project::TransitionStart(transition);
    lo = std::min(lo, first);
    hi = std::max(hi, first + transition.duration);
  }
  const int64_t needed_head = std::max<int64_t>(start - std::max<int64_t>(lo, 0), 0);
  const int64_t needed_tail = std::max<int64_t>(hi - end, 0);
  const auto extension = [](int64_t available, int64_t needed) {
    return available != project::kNoHandle && available < needed ? available : needed;
  };
  const int64_t head = extension(clip.HeadHandle(mediaDuration), needed_head);
  const int64_t tail = extension(clip.TailHandle(mediaDuration), needed_tail);

  project::Clip geometry;
  geometry.id = clip.id;
  geometry.kind = clip.kind;
  geometry.sourceId = clip.sourceId;
  geometry.streamIndex = clip.streamIndex;
  geometry.speed = clip.speed;
  geometry.timelineStart = start - head;
  geometry.timelineDuration = clip.timelineDuration + head + tail;
  const int64_t head_source = std::max<int64_t>(clip.SourceDurationOf(head), 0);
  const int64_t tail_source = std::max<int64_t>(clip.SourceDurationOf(tail), 0);
  if (clip.speed.reverse) {
    geometry.sourceIn = std::max<int64_t>(clip.sourceIn - tail_source, 0);
    geometry.sourceOut = clip.sourceOut + head_source;
  } else {
    geometry.sourceIn = std::max<int64_t>(clip.sourceIn - head_source, 0);
    geometry.sourceOut = clip.sourceOut + tail_source;
  }
  if (mediaDuration > 0) geometry.sourceOut = std::min(geometry.sourceOut, mediaDuration);
  return geometry;
}

namespace {

double SpeedOf(const project::Clip& clip) {
  const crl::Rational rate = clip.speed.rate;
  if (rate.num == 0 || rate.den == 0) return 1.0;
  return std::fabs(static_cast<double>(rate.num) / static_cast<double>(rate.den));
}

}  // namespace

bool ReadVarispeedClipAudio(ClipAudioDecoder& decoder, int channelMode, const project::Clip& clip,
                            int32_t sampleRate, int32_t channels, int64_t timelineFrame,
                            int64_t frameStep, int32_t frameCount, float* destination,
                            std::vector<float>& scratch, std::vector<double>& positions,
                            VarispeedReadRange& range, std::string& error, int64_t lookAhead) {
  range = VarispeedReadRange();
  error.clear();
  if (destination == nullptr || frameCount <= 0 || sampleRate <= 0 || channels <= 0) return true;
  const size_t width = static_cast<size_t>(channels);
  std::fill(destination, destination + static_cast<size_t>(frameCount) * width, 0.0f);
  positions.assign(static_cast<size_t>(frameCount), 0.0);

  const int64_t clip_start = TicksToFrames(clip.timelineStart, sampleRate);
  const int64_t clip_end = TicksToFrames(clip.timelineStart + clip.timelineDuration, sampleRate);
  const int64_t step = frameStep == 0 ? 1 : frameStep;
  const auto inside = [&](int64_t frame) { return frame >= clip_start && frame < clip_end; };
  int32_t first = -1;
  int32_t last = -1;
  for (int32_t i = 0; i < frameCount; ++i) {
    if (!inside(timelineFrame + step * i)) continue;
    if (first < 0) first = i;
    last = i;
  }
  if (first < 0) return true;
  const int64_t first_position = timelineFrame + step * first;
  const int64_t last_position = timelineFrame + step * last;
  range.firstIndex = first;
  range.lastIndex = last;
  range.firstTimelineFrame = std::min(first_position, last_position);
  range.lastTimelineFrame = std::max(first_position, last_position);

  const int64_t src_first = TicksToFrames(clip.sourceIn, sampleRate);
  const int64_t src_end = TicksToFrames(clip.sourceOut, sampleRate);
  if (src_first >= src_end) {
    range = VarispeedReadRange();
    return true;
  }
  const int64_t src_last = src_end - 1;
  const double speed = SpeedOf(clip);
  const double span = static_cast<double>(std::llabs(step)) * speed;
  const int64_t base = timelineFrame + lookAhead * step;
  const bool reversed = clip.speed.reverse;
  const bool along = (step < 0) == reversed;  // the window opens towards later source frames

  // The source window of output frame i, as [from, to).
  const auto window = [&](double s, int64_t& from, int64_t& to) {
    if (span >= 1.0) {
      if (along) {
        from = static_cast<int64_t>(std::floor(s));
        to = static_cast<int64_t>(std::ceil(s + span));
      } else {
        from = static_cast<int64_t>(std::floor(s - span)) + 1;
        to = static_cast<int64_t>(std::floor(s)) + 1;
      }
    } else {
      from = static_cast<int64_t>(std::floor(s));
      to = std::min(from + 1, src_last) + 1;
    }
  };

  bool mapped = false;
  int64_t lowest = INT64_MAX;
  int64_t highest = INT64_MIN;
  for (int32_t i = first; i <= last; ++i) {
    const int64_t p = base + step * i;
    if (!inside(p)) continue;
    const double k = static_cast<double>(p - clip_start) * speed;
    double s = reversed ? static_cast<double>(src_last) - k : static_cast<double>(src_first) + k;
    s = std::clamp(s, static_cast<double>(src_first), static_cast<double>(src_last));
    positions[static_cast<size_t>(i)] = s;
    mapped = true;
    int64_t from = 0;
    int64_t to = 0;
    window(s, from, to);
    lowest = std::min(lowest, std::max(from, src_first));
    highest = std::max(highest, std::min(to - 1, src_last));
  }
  if (!mapped) return true;
  if (lowest > highest) {
    range = VarispeedReadRange();
    return true;
  }

  const int64_t wanted = highest - lowest + 1;
  scratch.resize(static_cast<size_t>(wanted) * width);
  if (!decoder.Seek(FramesToTicks(lowest, sampleRate))) {
    error = decoder.LastError();
    return false;
  }
  const int64_t got =
      static_cast<int64_t>(decoder.Read(scratch.data(), static_cast<size_t>(wanted)));
  if (got == 0 && !decoder.LastError().empty()) {
    error = decoder.LastError();
    return false;
  }
  ApplyChannelMode(channelMode, scratch.data(), got, channels);
  const int64_t decoded_end = lowest + got;
  const auto sample = [&](int64_t frame, size_t c) {
    return scratch[static_cast<size_t>(frame - lowest) * width + c];
  };

  for (int32_t i = first; i <= last; ++i) {
    if (!inside(base + step * i)) continue;
    const double s = positions[static_cast<size_t>(i)];
    float* out = destination + static_cast<size_t>(i) * width;
    if (span >= 1.0) {
      int64_t from = 0;
      int64_t to = 0;
      window(s, from, to);
      from = std::max({from, src_first, lowest});
      to = std::min({to, src_end, decoded_end});
      if (from >= to) continue;
      for (size_t c = 0; c < width; ++c) {
        double sum = 0.0;
        for (int64_t f = from; f < to; ++f)
          sum += sample(f, c);
        out[c] = static_cast<float>(sum / static_cast<double>(to - from));
      }
    } else {
      const int64_t f = static_cast<int64_t>(std::floor(s));
      if (f < lowest || f >= decoded_end) continue;
      const int64_t g = std::min(f + 1, src_last);
      const double t = s - static_cast<double>(f);
      for (size_t c = 0; c < width; ++c) {
        const double x = sample(f, c);
        out[c] = g < decoded_end ? static_cast<float>(x + (sample(g, c) - x) * t)
                                 : static_cast<float>(x);
      }
    }
  }
  return true;
}

}  // namespace rhv::engine
