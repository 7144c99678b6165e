#include "catalog/music_visualization/visualization_styles.h"

#include <array>

namespace rhv::project {
namespace {

constexpr std::array<std::string_view, kVisualizationStyleCount> kStyleIds{
    "bars",
    "curve",
    "scroll",
    "ring",
    "orb",
    "terrain",
    "dots",
    "burst",
    "drift",
    "warp",
    "liquid",
    "aurora",
    "caustics",
    "nebula",
    "smoke",
    "ripples",
    "grid_horizon",
    "starfield",
    "tunnel",
    "light_bars",
    "rotozoom",
    "twister",
    "truchet",
    "halftone_wave",
    "metaballs",
    "escape",
    "kaleidoscope",
    "voronoi",
    "flow",
    "volume",
    "corridor",
    "refract",
    "edge",
    "paper_cut",
    "woodcut",
    "watercolor",
    "stained_glass",
    "woven",
    "circuit",
    "dunes",
    "op_art",
    "pixel_skyline",
    "lacquer",
    "vortex",
    "interference",
    "plasma",
    "prism_waves",
    "silk",
    "electric_filaments",
    "wavefold",
    "spiral_echo",
    "spectral_matrix",
    "chrome",
    "pastel_terraces",
    "cloud_cushions",
    "candy_melt",
    "comic_swell",
    "midnight_facets",
    "nocturne_rings",
    "velvet_hearts",
    "porcelain_hearts",
    "midnight_hearts",
    "rosewater",
    "scarlet_paper",
    "love_letters",
    "ink_hearts",
    "blush_stickers",
    "chromatic_orchard",
    "watching_garden",
    "melted_checkers",
    "lunar_ink",
};

// Text built at compile time and kept in place, so views of it live as long as the program.
template <typename Char, std::size_t Capacity>
struct FixedText {
  std::array<Char, Capacity> chars{};
  std::size_t size = 0;

  constexpr void Append(std::string_view text) {
    for (char c : text)
      chars.at(size++) = static_cast<Char>(c);
  }
  constexpr std::basic_string_view<Char> View() const { return {chars.data(), size}; }
};

// The display name is the id with blanks for underscores and every word capitalised.
constexpr FixedText<char16_t, 24> NameFromId(std::string_view id) {
  FixedText<char16_t, 24> name;
  bool wordStart = true;
  for (char c : id) {
    if (c == '_') {
      name.Append(" ");
      wordStart = true;
      continue;
    }
    name.Append(std::string_view(&c, 1));
    if (wordStart && c >= 'a' && c <= 'z') name.chars[name.size - 1] = c - 'a' + u'A';
    wordStart = false;
  }
  return name;
}

constexpr std::array<FixedText<char16_t, 24>, kVisualizationStyleCount> kStyleNameTexts = [] {
  std::array<FixedText<char16_t, 24>, kVisualizationStyleCount> names{};
  for (std::size_t i = 0; i < names.size(); ++i)
    names[i] = NameFromId(kStyleIds[i]);
  return names;
}();

constexpr std::array<std::u16string_view, kVisualizationStyleCount> kStyleNames = [] {
  std::array<std::u16string_view, kVisualizationStyleCount> names{};
  for (std::size_t i = 0; i < names.size(); ++i)
    names[i] = kStyleNameTexts[i].View();
  return names;
}();

constexpr std::array<std::string_view, kVisualizationStyleCount> kStyleDescriptions{
    "A camera moving through a hall of spectrum-driven luminous pillars.",
    "Layered luminous ribbons shaped by the spectrum.",
    "The song's waveform running past a playhead mark, with what is coming on the other side.",
    "A luminous spectrum ring surrounded by a full-frame atmospheric field.",
    "A sphere that breathes with the low end and sends a ring out on each beat.",
    "A three-dimensional landscape shaped by spectrum history, with light and atmospheric depth.",
    "A grid of dots, frequency along one axis and time along the other.",
    "Full-frame radial light, spectral rays and expanding shock fronts on the beat.",
    "Drift backdrop with music-driven color, intensity and motion.",
    "Warp backdrop with music-driven color, intensity and motion.",
    "Liquid backdrop with music-driven color, intensity and motion.",
    "Aurora backdrop with music-driven color, intensity and motion.",
    "Caustics backdrop with music-driven color, intensity and motion.",
    "Nebula backdrop with music-driven color, intensity and motion.",
    "Smoke backdrop with music-driven color, intensity and motion.",
    "Ripples backdrop with music-driven color, intensity and motion.",
    "Grid Horizon backdrop with music-driven color, intensity and motion.",
    "Starfield backdrop with music-driven color, intensity and motion.",
    "Tunnel backdrop with music-driven color, intensity and motion.",
    "Light Bars backdrop with music-driven color, intensity and motion.",
    "Rotozoom backdrop with music-driven color, intensity and motion.",
    "Twister backdrop with music-driven color, intensity and motion.",
    "Truchet backdrop with music-driven color, intensity and motion.",
    "Halftone Wave backdrop with music-driven color, intensity and motion.",
    "Metaballs backdrop with music-driven color, intensity and motion.",
    "Escape backdrop with music-driven color, intensity and motion.",
    "Kaleidoscope backdrop with music-driven color, intensity and motion.",
    "Voronoi backdrop with music-driven color, intensity and motion.",
    "Flow backdrop with music-driven color, intensity and motion.",
    "Volume backdrop with music-driven color, intensity and motion.",
    "Corridor backdrop with music-driven color, intensity and motion.",
    "Refract backdrop with music-driven color, intensity and motion.",
    "A soft spectrum along one edge of the frame, anchored to a corner and fading along the edge.",
    "Layered paper cutouts that rise and settle with the music.",
    "Carved woodcut lines that thicken and ripple with the spectrum.",
    "Soft watercolor washes that bloom and bleed with the music.",
    "Leaded glass panes that light up band by band.",
    "Woven threads that tighten and shimmer with the music.",
    "Circuit traces that carry pulses of light on the beat.",
    "Wind-shaped dunes whose ridges shift with the low end.",
    "Hard-edged op art patterns that warp with the spectrum.",
    "A pixel city skyline whose towers rise and fall with the spectrum.",
    "Glossy lacquer swirls that flow and gleam with the music.",
    "A spiralling vortex that spins faster with the music's energy.",
    "Overlapping wave patterns that interfere and shift with the spectrum.",
    "Flowing plasma colors that churn with the music.",
    "Prismatic waves that split the spectrum into bands of light.",
    "Flowing silk folds that sway with the music.",
    "Crackling electric filaments that flare on the beat.",
    "Folded waveforms that stack and fold back with the music.",
    "Spiral trails that echo each beat outward.",
    "A cellular light field rippling with individual frequency bands.",
    "Liquid chrome surfaces that ripple and reflect with the music.",
    "Pastel terraces that step up and down with the spectrum.",
    "Soft cloud cushions that swell with the music.",
    "Candy-colored shapes that melt and flow with the music.",
    "Comic-book bursts that swell on the beat.",
    "Dark faceted crystals that catch light with the music.",
    "Concentric rings glowing in the night with the music.",
    "Velvet hearts that pulse with the beat.",
    "Porcelain hearts that shimmer and sway with the music.",
    "Hearts glowing in the midnight dark with the music.",
    "Rosewater petals that drift and bloom with the music.",
    "Scarlet paper shapes that flutter with the beat.",
    "Love letters that float and flutter with the music.",
    "Inked hearts that spread and fade with the beat.",
    "Blush-toned stickers that pop on the beat.",
    "A chromatic orchard of blossoms that sway with the music.",
    "A watchful garden whose eyes open and close with the music.",
    "A checkerboard that melts and wobbles with the music.",
    "Nested moons and rippling orbital engravings on dark indigo.",
};

bool IsStyle(int style) {
  return style >= 0 && style < kVisualizationStyleCount;
}

}  // namespace

std::string_view VisualizationStyleId(int style) {
  return kStyleIds[IsStyle(style) ? static_cast<std::size_t>(style) : 0];
}

std::u16string_view VisualizationStyleName(int style) {
  return kStyleNames[IsStyle(style) ? static_cast<std::size_t>(style) : 0];
}

std::string_view VisualizationStyleDescription(int style) {
  return kStyleDescriptions[IsStyle(style) ? static_cast<std::size_t>(style) : 0];
}

std::span<const std::u16string_view> VisualizationStyleNames() {
  return kStyleNames;
}

bool ParseVisualizationStyleId(std::string_view text, int* out) {
  if (out == nullptr) return false;
  for (std::size_t i = 0; i < kStyleIds.size(); ++i) {
    if (kStyleIds[i] == text) {
      *out = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

std::uint64_t VisualizationStyleBit(int style) {
  // Bits ran out at 63, so the newest styles share the last one.
  constexpr int kSharedBitFrom = 59;
  const int s = IsStyle(style) ? style : 0;
  return std::uint64_t{1} << (s < kSharedBitFrom ? s : 63);
}

}  // namespace rhv::project
