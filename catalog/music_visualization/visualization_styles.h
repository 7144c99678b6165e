#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace rhv::project {

// Styles are indexes 0..70 of the "Style" choice of the Music Visualization effect.
inline constexpr int kVisualizationStyleCount = 71;

// Families by index.
inline constexpr int kLastSpectrumStyle = 7;        // 0..7 draw the spectrum itself
inline constexpr int kFirstMusicBackdropStyle = 8;  // 8..31 music-driven backdrops
inline constexpr int kLastMusicBackdropStyle = 31;
inline constexpr int kEdgeStyle = 32;
inline constexpr int kFirstBorrowingStyle = 53;       // 53..70 take a backdrop effect's gradient
inline constexpr int kBorrowedEffectTypeOffset = 73;  // style s borrows from effect type s + 73

// Lower-case ASCII id; "bars" for values outside 0..70.
std::string_view VisualizationStyleId(int style);
// The id with blanks for underscores and every word capitalised; "Bars" outside 0..70.
// English, translated by the caller.
std::u16string_view VisualizationStyleName(int style);
// One sentence; style 0's outside 0..70.
std::string_view VisualizationStyleDescription(int style);
// Every display name in style order: the labels of the "Style" choice.
std::span<const std::u16string_view> VisualizationStyleNames();

// Exact match (same length and bytes, case counts) against the ids in style order. False when
// out is null or nothing matches; out is written only on a match.
bool ParseVisualizationStyleId(std::string_view text, int* out);

// The style-mask bit of a style: the style itself below 59, bit 63 for 59 and above (they
// share it). Values outside 0..70 count as style 0.
std::uint64_t VisualizationStyleBit(int style);

}  // namespace rhv::project
