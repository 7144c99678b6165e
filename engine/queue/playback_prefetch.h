#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/plans/plan_queries.h"
#include "engine/queue/program_frame_records.h"

namespace crl::ui {
class GraphicsDevice;
}

namespace rhv::media {
class CutoutQueue;
class DecodedFrameStore;
class ProgramFrameCache;
class SourceByteCache;
}  // namespace rhv::media

// Decoders opened ahead of the playhead on a thread of their own, so that a clip coming up during
// playback does not stall the frame that first shows it.
namespace rhv::engine {

inline constexpr std::size_t kMaxPrefetchedPlayers = 8;
inline constexpr std::size_t kMaxReturnedPlayers = 8;
inline constexpr std::uint64_t kPrefetchFrameBudget = 402653184;  // 384 MiB
inline constexpr std::int64_t kUnknownPrefetchTime = std::numeric_limits<std::int64_t>::min();

// What is known of one open decoder: whose it is, what it decoded last and until when its clip
// plays.
struct PrefetchDecoderHint {
  std::uint64_t clipId = 0;
  std::u16string mediaPath;
  std::int64_t position = kUnknownPrefetchTime;  // source ticks
  std::int64_t clipEnd = 0;                      // program ticks
  // The program time of the request the hint was made for; unknown when it describes the
  // decoder at its clip end.
  std::int64_t time = kUnknownPrefetchTime;
};

// Posted by the worker for every playing frame; a newer one replaces the one waiting.
struct ProgramPrefetchRequest {
  std::shared_ptr<const rhv::project::Project> snapshot;
  std::uint64_t sequenceId = 0;
  std::int64_t time = 0;
  bool ignoreOptimizedMedia = false;
  bool softwareDecodeOptimized = false;
  ProgramPlaybackOptions playback;
  std::int32_t previewDivisor = 1;
  std::vector<PrefetchDecoderHint> hints;
};

// What a pass may use, copied from the queue's settings, and what the worker measured.
struct PrefetchServices {
  std::shared_ptr<crl::ui::GraphicsDevice> device;
  rhv::media::SourceByteCache* sourceBytes = nullptr;
  rhv::media::DecodedFrameStore* decodedFrames = nullptr;
  rhv::media::ProgramFrameCache* frameCache = nullptr;
  const rhv::media::CutoutQueue* cutoutCache = nullptr;
  std::uint64_t workerOpenUs = 0;
  std::uint64_t workerOpens = 0;
};

// A decoder opened ahead with its first needed frame. The renderer knows what it holds; the
// queue only lists, hands over and parks it.
class PrefetchedPlayer {
 public:
  virtual ~PrefetchedPlayer() = default;
  virtual std::uint64_t ClipId() const = 0;
  virtual std::int64_t ClipEnd() const = 0;
  // The byte size of the frame it holds; 0 without one.
  virtual std::uint64_t FrameBytes() const = 0;
  // The hint of a listed decoder: its time is unknown.
  virtual PrefetchDecoderHint Hint() const = 0;
  // Hands an open decoder to the store; false when there was nothing to park.
  virtual bool Park(rhv::media::DecodedFrameStore& store,
                    const std::shared_ptr<crl::ui::GraphicsDevice>& device) = 0;
};

using PrefetchedPlayers = std::vector<std::unique_ptr<PrefetchedPlayer>>;

struct PrefetchCounters {
  std::atomic<std::uint64_t> opens{0};
  std::atomic<std::uint64_t> adoptions{0};
  std::atomic<std::uint64_t> openUs{0};
  std::atomic<std::uint64_t> decodeUs{0};
  std::atomic<std::uint64_t> convertUs{0};
  std::atomic<std::uint64_t> parked{0};
  std::atomic<std::uint64_t> storeHits{0};
  std::atomic<std::uint64_t> covered{0};
};

// How far ahead of the playhead a pass looks, in program ticks: three times the larger mean cost
// of opening a decoder (the worker's, or the prefetch's own with decoding and conversion), at
// least 1.5 s of media, scaled by the speed, within 0.5 s and 8 s.
std::int64_t PrefetchLookAhead(const PrefetchServices& services, const PrefetchCounters& counters,
                               double speed);

// How far an open decoder may read on instead of being opened again: eight of its frames, at
// least half a second.
std::int64_t PrefetchReach(std::int64_t frameDuration);

// The first hint whose decoder can serve the source (null when none), and that hint updated to
// describe the decoder after serving it.
PrefetchDecoderHint* FindCoveringHint(std::vector<PrefetchDecoderHint>& hints,
                                      const DecodeSource& source,
                                      const std::u16string& playablePath,
                                      std::int64_t requestTime, std::int64_t reach);
void CoverHint(PrefetchDecoderHint& hint, const DecodeSource& source);

class PlaybackPrefetch;

// One look-ahead pass, run on the prefetch thread without any lock. It decides which decoders
// to open; `prefetch` lists them and tells it when to stop.
using PrefetchPass = std::function<void(const ProgramPrefetchRequest& request,
                                        const PrefetchServices& services,
                                        PlaybackPrefetch& prefetch, std::uint64_t generation)>;
// The queue's services, copied under its lock; nothing once the queue stops.
using PrefetchServicesSource = std::function<std::optional<PrefetchServices>()>;

// The prefetch thread of a program frame queue with its lock, its waiting request and its
// prefetched and returned players.
class PlaybackPrefetch {
 public:
  PlaybackPrefetch(PrefetchPass pass, PrefetchServicesSource services);
  ~PlaybackPrefetch();
  PlaybackPrefetch(const PlaybackPrefetch&) = delete;
  PlaybackPrefetch& operator=(const PlaybackPrefetch&) = delete;

  // Enabling the first time starts the thread; disabling only refuses new work.
  void Start(bool enable);
  // Stops and joins the thread; the players left over go with the object.
  void Shutdown();

  void Post(ProgramPrefetchRequest request);
  // Stops the pass in progress and takes every prefetched player out; with `park`, their open
  // decoders go to the decoded frame store.
  void Cancel(bool park);
  // Players the worker does not need are closed on the prefetch thread; those beyond the room
  // are destroyed here.
  void Return(PrefetchedPlayers players);
  // Takes the prefetched players of these clips out of the list, counting an adoption each.
  PrefetchedPlayers Adopt(const std::vector<std::uint64_t>& clipIds);
  // Parks the player's decoder when there is a store and a device; destroys it in every case.
  void Park(std::unique_ptr<PrefetchedPlayer> player, const PrefetchServices& services);

  // For a pass: whether to stop it.
  std::uint64_t Generation() const { return generation_.load(); }
  bool Cancelled(std::uint64_t generation) const;
  bool NewerRequestWaiting() const;
  // Takes out the listed players whose clip is not among `keep`.
  PrefetchedPlayers TakeUnneeded(const std::vector<std::uint64_t>& keep);
  std::vector<PrefetchDecoderHint> ListedHints() const;
  // Whether one more player holding a frame of that size may be listed.
  bool HasRoomFor(std::uint64_t frameBytes) const;
  // Lists the player unless the pass was cancelled meanwhile; else gives it back to be parked.
  std::unique_ptr<PrefetchedPlayer> List(std::unique_ptr<PrefetchedPlayer> player,
                                         std::uint64_t generation);

  PrefetchCounters& Counters() { return counters_; }
  const PrefetchCounters& Counters() const { return counters_; }
  std::size_t ListedCount() const;

 private:
  void Main();

  const PrefetchPass pass_;
  const PrefetchServicesSource services_;
  PrefetchCounters counters_;
  std::atomic<std::uint64_t> generation_{0};

  mutable std::mutex mutex_;
  std::condition_variable work_;
  std::optional<ProgramPrefetchRequest> request_;
  PrefetchedPlayers listed_;
  PrefetchedPlayers returned_;
  bool enabled_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace rhv::engine
