#pragma once

namespace rhv::media {

// Puts the Lottie and SVG readers and renderers in place for the import probe, the video decoder
// and the filmstrip builders, which sit below this library and reach them through their install
// hooks. The application calls it once at start, before any media work; calling it again is
// harmless.
void InstallVectorMedia();

}  // namespace rhv::media
