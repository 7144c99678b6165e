#pragma once

namespace rhv::media {

// Puts the Lottie and SVG readers and the SVG renderers in place for the import probe, the video
// decoder and the filmstrip builders, which sit below this library and reach them through their
// install hooks; Lottie drawing comes from the Lottie renderer's own install, above this layer.
// The application calls it once at start, before any media work; calling it again is harmless.
void InstallVectorMedia();

}  // namespace rhv::media
