#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "media/ffmpeg/media_input.h"
#include "project/clips/color_info.h"
#include "project/clips/media_item.h"

extern "C" {
struct AVFormatContext;
struct AVStream;
struct AVDictionary;
}

namespace rhv::media {

// The five colour bytes of a picture (matrix, range, transfer, primaries, bit depth), with the
// codes the document stores.
using SourceColor = rhv::project::ColorInfo;

// The FFmpeg-level description of one media file. Field names are the probe store's JSON keys.
struct StreamProbe {
  std::u16string sourcePath;
  std::u16string name;
  std::uint64_t identityHigh = 0;  // the file system's id of the volume
  std::uint64_t identityLow = 0;   // hash of the file id text
  std::uint64_t fileSize = 0;
  std::int64_t sourceWriteStamp = 0;
  std::int64_t sourceChangeStamp = 0;
  std::int64_t duration = 0;       // ticks
  std::int64_t videoDuration = 0;  // ticks
  std::int64_t frameRateNum = 0;
  std::int64_t frameRateDen = 1;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t videoStreams = 0;
  std::int32_t audioStreams = 0;
  std::int32_t sampleRate = 0;
  std::int32_t channelCount = 0;
  std::u16string codec;
  std::u16string pixelFormat;
  std::int32_t videoBitDepth = 0;
  std::int32_t codecProfile = -99;
  std::int32_t codecLevel = -99;
  std::int64_t pixelAspectNum = 1;
  std::int64_t pixelAspectDen = 1;
  std::uint8_t fieldOrder = 1;  // 1 progressive, 2 upper field first, 3 lower field first
  std::uint8_t alphaMode = 1;   // 1 straight, 3 ignored (no alpha in the format)
  std::int32_t rotationDegrees = 0;  // clockwise, 0 to 359
  SourceColor sourceColor;
  rhv::project::MediaMetadata metadata;
  bool offline = true;  // until the stream information was read
  std::string error;    // empty on success
};

// Probes a file on disk. Never throws for a bad file: the outcome is in the error text.
StreamProbe ProbeMediaFile(std::u16string_view path);

// Probes bytes already held in memory; `path` only names the asset.
StreamProbe ProbeMediaBytes(std::u16string_view path, SharedMediaBytes bytes);

// Reads the streams of an opened input into `probe` and closes the input.
StreamProbe ReadStreamInfo(AVFormatContext** context, StreamProbe probe);

// The colour description of a picture, every code resolved (no auto left).
SourceColor ResolveSourceColor(int colorSpace, int colorRange, int transfer, int primaries,
                               int pixelFormat, int width, int height, bool stillImage);

// The clockwise orientation of the first decoded picture (a still's EXIF orientation); 0 when
// none can be read. Consumes packets of the context.
std::int32_t ReadDecodedOrientation(AVFormatContext* context, AVStream* stream);

// The file name part of a path ("" when it ends in a separator).
std::u16string FileNameOf(std::u16string_view path);

// FNV-1a 64 over the UTF-16 units of a file id text, with the basis the probe store uses.
std::uint64_t HashFileIdText(std::u16string_view fileId);

// The identity fields of a file on disk (file size only when the identity cannot be read).
struct FileIdentityFields {
  std::uint64_t identityHigh = 0;
  std::uint64_t identityLow = 0;
  std::uint64_t fileSize = 0;
  std::int64_t sourceWriteStamp = 0;
  std::int64_t sourceChangeStamp = 0;
};
FileIdentityFields ReadFileIdentityFields(std::u16string_view path);

// Copies the identity fields into a probe record or a media item (both name them alike).
template <typename Record>
void AssignFileIdentity(Record& record, const FileIdentityFields& identity) {
  record.identityHigh = identity.identityHigh;
  record.identityLow = identity.identityLow;
  record.fileSize = identity.fileSize;
  record.sourceWriteStamp = identity.sourceWriteStamp;
  record.sourceChangeStamp = identity.sourceChangeStamp;
}

// The six descriptive texts from the container's and the chosen stream's tags, then from the
// XMP packet's Dublin Core elements for those still empty.
void ReadMediaMetadata(const AVDictionary* container, const AVDictionary* stream,
                       rhv::project::MediaMetadata& metadata);
void ReadXmpDublinCore(const AVDictionary* container, rhv::project::MediaMetadata& metadata);
std::u16string ReadXmpElement(std::string_view packet, std::string_view element, bool allItems);
std::string DecodeXmlEntities(std::string_view text);

}  // namespace rhv::media
