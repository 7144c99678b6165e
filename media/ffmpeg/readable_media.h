#pragma once

#include <string>
#include <string_view>

namespace rhv::media {

// What the editor reads through FFmpeg: the containers and codecs of the files it imports (video,
// audio and still images by their extension) and of the files it writes itself. Everything else
// is refused before FFmpeg reads further: a playlist demuxer opens the files it names by FFmpeg's
// own means, past the local-file input, and every decoder the editor never needs is one more that
// a damaged file can reach.

// Whether a demuxer, by FFmpeg's name for it ("mov,mp4,m4a,3gp,3g2,mj2"), is one the editor reads.
bool IsReadableContainer(std::string_view demuxerName);

// Whether a codec, by FFmpeg's codec id, is one the editor decodes.
bool IsReadableCodec(int codecId);

// The same lists in the form of FFmpeg's "format_whitelist" and "codec_whitelist" options, which
// nested inputs inherit: demuxer names, and the names of the decoders that FFmpeg picks for the
// readable codecs. Built once per process.
const std::string& ReadableContainerNames();
const std::string& ReadableDecoderNames();

// The FFmpeg-style error code of an input or stream that the editor does not read.
inline constexpr int kUnreadableMediaError = -static_cast<int>(
    'R' | ('H' << 8) | ('V' << 16) | (static_cast<unsigned>('U') << 24));

// What the user is told about a file in a format the editor does not read.
inline constexpr const char* kUnreadableMediaSentence =
    "RHV does not recognize this as a video, audio, image, or font file. Choose a supported media "
    "file.";

// The message for a failed FFmpeg step: the sentence above alone for kUnreadableMediaError,
// otherwise `prefix` followed by FFmpeg's text for the code.
std::string FfmpegFailureText(std::string_view prefix, int code);

}  // namespace rhv::media
