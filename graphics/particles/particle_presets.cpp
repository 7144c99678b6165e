#include "graphics/particles/particle_presets.h"

#include <algorithm>
#include <span>

#include "catalog/effect_families/particle_effects.h"
#include "catalog/effects/make_effect.h"
#include "graphics/particles/particle_settings.h"
#include "project/captions/effect_param_equality.h"

namespace rhv::project {
namespace {

// One row of the preset table as data: texts, values that differ from the defaults, and the
// colour and opacity stops of its ramp (Oklab).
struct PresetRow {
  std::u16string_view name;
  std::u16string_view description;
  std::u16string_view category;
  std::u16string_view keywords;
  std::vector<std::pair<std::u16string_view, double>> values;
  std::vector<ParticleColorStop> colors;
  std::vector<ParticleOpacityStop> opacities;
};

std::vector<PresetRow> PresetRows() {
  return {
      // clang-format off
      {u"Snow", u"Slow flakes drifting down with a light cross wind",
       u"Weather", u"winter flakes falling white",
       {{u"Particles", 320}, {u"Life", 7}, {u"Life Variation", 35}, {u"Emitter Y", -8},
        {u"Emitter Width", 140}, {u"Emitter Height", 6}, {u"Direction", 270}, {u"Speed", 14},
        {u"Speed Variation", 45}, {u"Gravity", 1}, {u"Wind X", 3}, {u"Turbulence", 6},
        {u"Turbulence Scale", 40}, {u"Turbulence Speed", 25}, {u"Size", 0.75},
        {u"Size Variation", 55}, {u"Softness", 85}, {u"Fade In", 6}, {u"Fade Out", 12}},
       {{0, 1, 1, 1}, {100, 0.88, 0.93, 1}},
       {{0, 100}, {100, 100}}},
      {u"Rain", u"Fast streaks falling at a slant",
       u"Weather", u"storm water drops falling streaks",
       {{u"Particles", 420}, {u"Life", 1.4}, {u"Life Variation", 20}, {u"Emitter Y", -10},
        {u"Emitter Width", 190}, {u"Emitter Height", 4}, {u"Direction", 260}, {u"Spread", 4},
        {u"Speed", 150}, {u"Speed Variation", 25}, {u"Gravity", 40}, {u"Shape", 5}, {u"Size", 0.5},
        {u"Softness", 60}, {u"Align to Motion", 1}, {u"Stretch", 120}, {u"Fade In", 5},
        {u"Fade Out", 5}, {u"Opacity", 65}},
       {{0, 0.82, 0.88, 0.96}, {100, 0.72, 0.8, 0.92}},
       {{0, 55}, {100, 55}}},
      {u"Embers", u"Hot flecks rising off a fire, cooling as they go",
       u"Fire", u"sparks fire cinders rising orange",
       {{u"Particles", 260}, {u"Life", 3.2}, {u"Life Variation", 45}, {u"Emitter Y", 96},
        {u"Emitter Width", 70}, {u"Emitter Height", 8}, {u"Spread", 55}, {u"Speed", 22},
        {u"Speed Variation", 55}, {u"Gravity", 3}, {u"Gravity Angle", 90}, {u"Drag", 0.5},
        {u"Turbulence", 9}, {u"Turbulence Scale", 55}, {u"Turbulence Speed", 60}, {u"Size", 0.55},
        {u"Size Variation", 60}, {u"Grow", 60}, {u"Softness", 75}, {u"Fade In", 8},
        {u"Fade Out", 55}, {u"Blend Mode", 12}, {u"Opacity", 90}},
       {{0, 1, 0.95, 0.62}, {35, 1, 0.52, 0.13}, {100, 0.55, 0.09, 0.03}},
       {{0, 100}, {70, 85}, {100, 0}}},
      {u"Sparks", u"A shower of hot sparks thrown from one point",
       u"Fire", u"weld grinder sparks burst hot",
       {{u"Particles", 300}, {u"Life", 1.6}, {u"Life Variation", 55}, {u"Emitter", 0},
        {u"Emitter Y", 60}, {u"Direction", 75}, {u"Spread", 120}, {u"Speed", 95},
        {u"Speed Variation", 70}, {u"Gravity", 70}, {u"Drag", 1.1}, {u"Shape", 5}, {u"Size", 0.4},
        {u"Size Variation", 50}, {u"Grow", 40}, {u"Softness", 55}, {u"Align to Motion", 1},
        {u"Stretch", 180}, {u"Fade In", 2}, {u"Fade Out", 45}, {u"Blend Mode", 12}},
       {{0, 1, 1, 0.92}, {40, 1, 0.78, 0.3}, {100, 0.9, 0.24, 0.06}},
       {{0, 100}, {100, 0}}},
      {u"Smoke", u"Broad soft puffs climbing and spreading out",
       u"Fire", u"smoke steam fog rising puffs",
       {{u"Particles", 60}, {u"Life", 6.5}, {u"Life Variation", 40}, {u"Emitter", 1},
        {u"Emitter Y", 92}, {u"Emitter Width", 22}, {u"Spread", 25}, {u"Speed", 9},
        {u"Speed Variation", 50}, {u"Drag", 0.12}, {u"Turbulence", 12}, {u"Turbulence Scale", 35},
        {u"Turbulence Speed", 20}, {u"Size", 12}, {u"Grow", 260}, {u"Softness", 100},
        {u"Fade In", 18}, {u"Fade Out", 45}, {u"Opacity", 55}},
       {{0, 0.72, 0.73, 0.76}, {100, 0.5, 0.51, 0.55}},
       {{0, 0}, {25, 42}, {100, 0}}},
      {u"Dust Motes", u"Fine specks hanging in a shaft of light",
       u"Atmosphere", u"dust air motes floating specks",
       {{u"Life", 12}, {u"Life Variation", 40}, {u"Emitter Width", 120}, {u"Emitter Height", 120},
        {u"Direction", 20}, {u"Spread", 360}, {u"Speed", 1.6}, {u"Speed Variation", 70},
        {u"Turbulence", 3}, {u"Turbulence Scale", 70}, {u"Turbulence Speed", 12}, {u"Size", 0.32},
        {u"Size Variation", 65}, {u"Softness", 90}, {u"Fade In", 15}, {u"Fade Out", 20},
        {u"Blend Mode", 2}, {u"Opacity", 70}},
       {{0, 1, 0.97, 0.88}, {100, 0.92, 0.9, 0.84}},
       {{0, 70}, {100, 70}}},
      {u"Bubbles", u"Rings rising and wobbling as they climb",
       u"Atmosphere", u"water underwater rings rising",
       {{u"Particles", 120}, {u"Life", 6}, {u"Life Variation", 40}, {u"Emitter Y", 104},
        {u"Emitter Width", 110}, {u"Emitter Height", 6}, {u"Spread", 18}, {u"Speed", 16},
        {u"Speed Variation", 55}, {u"Turbulence", 5}, {u"Turbulence Scale", 60},
        {u"Turbulence Speed", 30}, {u"Shape", 2}, {u"Size", 2.2}, {u"Size Variation", 60},
        {u"Grow", 130}, {u"Softness", 45}, {u"Fade Out", 20}, {u"Blend Mode", 2}, {u"Opacity", 75}},
       {{0, 0.78, 0.93, 1}, {100, 0.62, 0.86, 0.98}},
       {{0, 60}, {100, 60}}},
      {u"Fireflies", u"Soft lights wandering and blinking in and out",
       u"Atmosphere", u"night insects glow wander",
       {{u"Particles", 70}, {u"Life", 4.5}, {u"Life Variation", 55}, {u"Emitter Width", 110},
        {u"Emitter Height", 90}, {u"Direction", 0}, {u"Spread", 360}, {u"Speed", 3.5},
        {u"Speed Variation", 70}, {u"Turbulence", 7}, {u"Turbulence Scale", 90},
        {u"Turbulence Speed", 45}, {u"Size", 0.9}, {u"Size Variation", 45}, {u"Softness", 95},
        {u"Fade In", 25}, {u"Fade Out", 30}, {u"Blend Mode", 12}, {u"Opacity", 85}},
       {{0, 0.96, 1, 0.62}, {100, 0.72, 0.95, 0.35}},
       {{0, 0}, {30, 100}, {70, 100}, {100, 0}}},
      {u"Bokeh Drift", u"Large out-of-focus discs floating up through the frame",
       u"Atmosphere", u"lights defocus discs drift glow",
       {{u"Particles", 45}, {u"Life", 10}, {u"Life Variation", 45}, {u"Emitter Y", 108},
        {u"Emitter Width", 120}, {u"Emitter Height", 12}, {u"Direction", 95}, {u"Speed", 7},
        {u"Speed Variation", 65}, {u"Turbulence", 4}, {u"Turbulence Scale", 40},
        {u"Turbulence Speed", 15}, {u"Size", 9}, {u"Size Variation", 65}, {u"Softness", 30},
        {u"Fade In", 20}, {u"Blend Mode", 2}, {u"Opacity", 80}},
       {{0, 1, 0.94, 0.82}, {100, 0.86, 0.9, 1}},
       {{0, 0}, {20, 42}, {80, 42}, {100, 0}}},
      {u"Confetti", u"Paper squares falling and tumbling",
       u"Celebration", u"party paper squares falling colorful",
       {{u"Particles", 240}, {u"Life", 7}, {u"Emitter Y", -6}, {u"Emitter Width", 130},
        {u"Emitter Height", 6}, {u"Direction", 270}, {u"Spread", 40}, {u"Speed", 20},
        {u"Speed Variation", 45}, {u"Gravity", 14}, {u"Drag", 0.8}, {u"Turbulence", 8},
        {u"Turbulence Scale", 45}, {u"Shape", 3}, {u"Size", 1.5}, {u"Size Variation", 35},
        {u"Aspect", 160}, {u"Spin", 220}, {u"Spin Variation", 80}, {u"Softness", 0},
        {u"Fade In", 3}, {u"Fade Out", 10}, {u"Color Variation", 100}},
       {{0, 0.98, 0.32, 0.42}, {100, 0.98, 0.32, 0.42}},
       {{0, 100}, {100, 100}}},
      {u"Magic Burst", u"Repeating outward releases of colored sparks",
       u"Celebration", u"burst explosion radial spell",
       {{u"Particles", 340}, {u"Emit", 2}, {u"Life", 2.2}, {u"Life Variation", 35}, {u"Emitter", 3},
        {u"Emitter Width", 4}, {u"Emitter Height", 4}, {u"Radial", 100}, {u"Spread", 360},
        {u"Speed", 60}, {u"Speed Variation", 60}, {u"Drag", 2.2}, {u"Gravity", 8}, {u"Shape", 4},
        {u"Size", 1.3}, {u"Size Variation", 55}, {u"Grow", 30}, {u"Spin", 180},
        {u"Spin Variation", 90}, {u"Softness", 45}, {u"Fade In", 2}, {u"Fade Out", 50},
        {u"Color Variation", 35}, {u"Blend Mode", 12}},
       {{0, 0.98, 0.92, 1}, {45, 0.66, 0.55, 1}, {100, 0.3, 0.72, 1}},
       {{0, 100}, {100, 0}}},
      {u"Star Field", u"Points drifting past the camera, faster near the edges",
       u"Space", u"stars space travel drift",
       {{u"Particles", 400}, {u"Life", 6}, {u"Life Variation", 50}, {u"Emitter", 3},
        {u"Emitter Width", 8}, {u"Emitter Height", 8}, {u"Radial", 100}, {u"Spread", 360},
        {u"Speed", 12}, {u"Speed Variation", 85}, {u"Shape", 1}, {u"Size", 0.28},
        {u"Size Variation", 60}, {u"Grow", 220}, {u"Softness", 40}, {u"Fade In", 12},
        {u"Fade Out", 10}, {u"Blend Mode", 12}},
       {{0, 1, 1, 1}, {100, 0.86, 0.9, 1}},
       {{0, 90}, {100, 90}}},
      {u"Ash", u"Fine gray flakes tumbling down through still air",
       u"Weather", u"ash soot falling gray fire aftermath",
       {{u"Particles", 180}, {u"Life", 8}, {u"Life Variation", 40}, {u"Emitter Y", -8},
        {u"Emitter Width", 140}, {u"Emitter Height", 8}, {u"Direction", 270}, {u"Spread", 28},
        {u"Speed", 10}, {u"Speed Variation", 50}, {u"Gravity", 6}, {u"Wind X", 4},
        {u"Turbulence", 8}, {u"Turbulence Scale", 50}, {u"Turbulence Speed", 18}, {u"Shape", 3},
        {u"Size", 0.9}, {u"Size Variation", 55}, {u"Aspect", 130}, {u"Spin", 40},
        {u"Spin Variation", 80}, {u"Softness", 35}, {u"Fade In", 8}, {u"Fade Out", 20},
        {u"Opacity", 70}},
       {{0, 0.62, 0.6, 0.56}, {100, 0.38, 0.37, 0.35}},
       {{0, 70}, {100, 0}}},
      {u"Blizzard", u"Dense driven snow streaking across the frame",
       u"Weather", u"blizzard storm snow wind driven streaks",
       {{u"Particles", 700}, {u"Life", 2.2}, {u"Life Variation", 25}, {u"Emitter X", 20},
        {u"Emitter Y", -12}, {u"Emitter Width", 160}, {u"Emitter Height", 10}, {u"Direction", 240},
        {u"Spread", 10}, {u"Speed", 95}, {u"Gravity", 12}, {u"Wind X", 38}, {u"Shape", 5},
        {u"Size", 0.42}, {u"Size Variation", 45}, {u"Softness", 50}, {u"Align to Motion", 1},
        {u"Stretch", 90}, {u"Fade In", 4}, {u"Fade Out", 8}, {u"Opacity", 80}},
       {{0, 1, 1, 1}, {100, 0.88, 0.93, 1}},
       {{0, 100}, {100, 100}}},
      {u"Fountain", u"Water rising from one point and falling back in an arc",
       u"Water", u"fountain water spray jet splash rising",
       {{u"Particles", 280}, {u"Life", 2.4}, {u"Life Variation", 25}, {u"Emitter", 0},
        {u"Emitter Y", 92}, {u"Spread", 26}, {u"Speed", 58}, {u"Speed Variation", 35},
        {u"Gravity", 52}, {u"Shape", 2}, {u"Size", 1.3}, {u"Grow", 70}, {u"Softness", 45},
        {u"Fade In", 4}, {u"Fade Out", 30}, {u"Blend Mode", 2}, {u"Opacity", 75}},
       {{0, 0.78, 0.92, 1}, {100, 0.42, 0.72, 0.96}},
       {{0, 80}, {100, 20}}},
      {u"Spray", u"A tight jet of droplets thrown from one point",
       u"Water", u"spray mist hose nozzle droplets jet",
       {{u"Particles", 240}, {u"Life", 1.1}, {u"Emitter", 0}, {u"Emitter Y", 72},
        {u"Direction", 78}, {u"Spread", 16}, {u"Speed", 92}, {u"Speed Variation", 35},
        {u"Gravity", 28}, {u"Shape", 5}, {u"Size", 0.38}, {u"Size Variation", 45},
        {u"Softness", 55}, {u"Align to Motion", 1}, {u"Stretch", 150}, {u"Fade In", 3},
        {u"Blend Mode", 2}, {u"Opacity", 70}},
       {{0, 0.9, 0.96, 1}, {100, 0.7, 0.84, 0.94}},
       {{0, 55}, {100, 10}}},
      {u"Drips", u"Sparse drops falling in a slow, even curtain",
       u"Water", u"drips drops leak ceiling water falling",
       {{u"Particles", 48}, {u"Life", 3.6}, {u"Life Variation", 35}, {u"Emitter", 1},
        {u"Emitter Y", -4}, {u"Emitter Width", 90}, {u"Direction", 270}, {u"Spread", 6},
        {u"Speed", 16}, {u"Speed Variation", 40}, {u"Gravity", 32}, {u"Shape", 1}, {u"Size", 0.7},
        {u"Size Variation", 35}, {u"Softness", 25}, {u"Fade In", 6}, {u"Fade Out", 12},
        {u"Opacity", 85}},
       {{0, 0.55, 0.78, 0.96}, {100, 0.32, 0.58, 0.82}},
       {{0, 90}, {100, 70}}},
      {u"Petals", u"Soft petals tumbling down with a light drift",
       u"Nature", u"petals blossom flower falling spring",
       {{u"Particles", 90}, {u"Life", 8}, {u"Life Variation", 40}, {u"Emitter Y", -8},
        {u"Emitter Width", 130}, {u"Emitter Height", 8}, {u"Direction", 270}, {u"Spread", 22},
        {u"Speed", 8}, {u"Speed Variation", 50}, {u"Gravity", 5}, {u"Wind X", 8},
        {u"Turbulence", 5}, {u"Turbulence Scale", 55}, {u"Shape", 3}, {u"Size", 2},
        {u"Size Variation", 45}, {u"Aspect", 150}, {u"Spin", 70}, {u"Spin Variation", 70},
        {u"Softness", 20}, {u"Fade In", 8}, {u"Fade Out", 18}, {u"Color Variation", 25}},
       {{0, 1, 0.78, 0.86}, {100, 0.96, 0.52, 0.62}},
       {{0, 100}, {100, 80}}},
      {u"Leaves", u"Broad leaves spinning down on a cross wind",
       u"Nature", u"leaves autumn fall foliage wind tumbling",
       {{u"Particles", 70}, {u"Life", 9}, {u"Life Variation", 40}, {u"Emitter Y", -10},
        {u"Emitter Width", 140}, {u"Emitter Height", 8}, {u"Direction", 250}, {u"Speed", 12},
        {u"Speed Variation", 50}, {u"Gravity", 8}, {u"Wind X", 14}, {u"Turbulence", 10},
        {u"Turbulence Scale", 60}, {u"Turbulence Speed", 22}, {u"Shape", 3}, {u"Size", 2.8},
        {u"Size Variation", 50}, {u"Aspect", 180}, {u"Spin", 120}, {u"Spin Variation", 80},
        {u"Softness", 8}, {u"Fade In", 6}, {u"Fade Out", 16}, {u"Color Variation", 55}},
       {{0, 0.86, 0.42, 0.16}, {55, 0.78, 0.22, 0.1}, {100, 0.42, 0.18, 0.08}},
       {{0, 100}, {100, 75}}},
      {u"Pollen", u"Tiny grains drifting up through a shaft of light",
       u"Nature", u"pollen dust grains floating sunlight spring",
       {{u"Particles", 200}, {u"Life", 10}, {u"Life Variation", 45}, {u"Emitter Width", 120},
        {u"Emitter Height", 110}, {u"Spread", 360}, {u"Speed", 2.4}, {u"Speed Variation", 70},
        {u"Turbulence", 4}, {u"Turbulence Scale", 80}, {u"Turbulence Speed", 14}, {u"Size", 0.28},
        {u"Size Variation", 60}, {u"Softness", 90}, {u"Fade In", 18}, {u"Fade Out", 22},
        {u"Blend Mode", 2}, {u"Opacity", 75}},
       {{0, 1, 0.92, 0.55}, {100, 0.96, 0.78, 0.32}},
       {{0, 0}, {25, 80}, {100, 0}}},
      {u"Steam", u"A fast column of vapor rising and thinning out",
       u"Fire", u"steam vapor kettle vent rising white",
       {{u"Particles", 70}, {u"Life", 3.4}, {u"Life Variation", 35}, {u"Emitter", 1},
        {u"Emitter Y", 96}, {u"Emitter Width", 18}, {u"Spread", 16}, {u"Speed", 22},
        {u"Speed Variation", 45}, {u"Drag", 0.2}, {u"Turbulence", 10}, {u"Turbulence Scale", 28},
        {u"Turbulence Speed", 35}, {u"Size", 4}, {u"Grow", 280}, {u"Softness", 100},
        {u"Fade In", 12}, {u"Fade Out", 50}, {u"Blend Mode", 2}, {u"Opacity", 42}},
       {{0, 0.92, 0.94, 0.96}, {100, 0.72, 0.74, 0.76}},
       {{0, 0}, {20, 38}, {100, 0}}},
      {u"Cinders", u"Cooling flakes falling from a fire overhead",
       u"Fire", u"cinders falling sparks cooling fire ash",
       {{u"Particles", 240}, {u"Life", 3}, {u"Life Variation", 45}, {u"Emitter Y", -6},
        {u"Emitter Width", 70}, {u"Emitter Height", 8}, {u"Direction", 270}, {u"Spread", 22},
        {u"Speed", 18}, {u"Speed Variation", 50}, {u"Gravity", 22}, {u"Turbulence", 6},
        {u"Shape", 5}, {u"Size", 0.48}, {u"Size Variation", 55}, {u"Grow", 50}, {u"Softness", 60},
        {u"Align to Motion", 1}, {u"Stretch", 90}, {u"Fade In", 4}, {u"Fade Out", 45},
        {u"Blend Mode", 12}},
       {{0, 1, 0.82, 0.38}, {50, 0.82, 0.28, 0.08}, {100, 0.28, 0.08, 0.04}},
       {{0, 100}, {100, 0}}},
      {u"Glitter", u"Tiny sparkles flashing across the whole picture",
       u"Celebration", u"glitter sparkle shine twinkle sequin",
       {{u"Particles", 280}, {u"Life", 1.2}, {u"Life Variation", 50}, {u"Emitter Width", 120},
        {u"Emitter Height", 90}, {u"Direction", 0}, {u"Spread", 360}, {u"Speed", 2},
        {u"Speed Variation", 70}, {u"Shape", 4}, {u"Size", 0.35}, {u"Size Variation", 55},
        {u"Softness", 40}, {u"Fade In", 20}, {u"Fade Out", 50}, {u"Color Variation", 100},
        {u"Blend Mode", 12}, {u"Opacity", 90}},
       {{0, 1, 0.96, 0.72}, {50, 0.72, 0.92, 1}, {100, 1, 0.62, 0.86}},
       {{0, 0}, {20, 100}, {80, 100}, {100, 0}}},
      {u"Firework", u"Repeating bursts of colored sparks from one point",
       u"Celebration", u"firework burst explosion night sparks celebration",
       {{u"Particles", 320}, {u"Emit", 2}, {u"Life", 1.8}, {u"Life Variation", 35}, {u"Emitter", 0},
        {u"Emitter Y", 58}, {u"Radial", 100}, {u"Spread", 360}, {u"Speed", 48},
        {u"Speed Variation", 55}, {u"Drag", 1.8}, {u"Gravity", 14}, {u"Shape", 4}, {u"Size", 1.1},
        {u"Size Variation", 50}, {u"Grow", 40}, {u"Spin", 90}, {u"Spin Variation", 80},
        {u"Softness", 40}, {u"Fade In", 2}, {u"Fade Out", 55}, {u"Color Variation", 80},
        {u"Blend Mode", 12}},
       {{0, 1, 0.95, 0.72}, {40, 1, 0.42, 0.28}, {100, 0.55, 0.22, 1}},
       {{0, 100}, {100, 0}}},
      {u"Orbit", u"Lights circling a center in a steady ring",
       u"Magic", u"orbit ring circle magic energy halo",
       {{u"Particles", 160}, {u"Life", 4}, {u"Life Variation", 20}, {u"Emitter", 4},
        {u"Emitter Width", 28}, {u"Emitter Height", 22}, {u"Direction", 0}, {u"Spread", 360},
        {u"Speed", 3}, {u"Orbit", 90}, {u"Size", 0.7}, {u"Softness", 80}, {u"Fade In", 12},
        {u"Fade Out", 18}, {u"Blend Mode", 12}, {u"Opacity", 90}},
       {{0, 0.55, 0.92, 1}, {100, 0.72, 0.42, 1}},
       {{0, 90}, {100, 20}}},
      {u"Vortex", u"A spinning well that draws sparks into its center",
       u"Magic", u"vortex swirl spiral portal energy well",
       {{u"Particles", 280}, {u"Life", 5}, {u"Emitter", 3}, {u"Emitter Width", 10},
        {u"Emitter Height", 10}, {u"Radial", 55}, {u"Spread", 360}, {u"Speed", 16},
        {u"Speed Variation", 40}, {u"Orbit", 140}, {u"Drag", 0.4}, {u"Size", 0.55},
        {u"Size Variation", 50}, {u"Grow", 160}, {u"Softness", 75}, {u"Fade Out", 35},
        {u"Blend Mode", 12}, {u"Opacity", 85}},
       {{0, 0.42, 0.95, 0.82}, {100, 0.18, 0.45, 1}},
       {{0, 80}, {100, 0}}},
      {u"Meteors", u"Bright streaks crossing the frame on a shared slant",
       u"Space", u"meteors shooting stars streaks night sky",
       {{u"Particles", 80}, {u"Life", 1.6}, {u"Life Variation", 40}, {u"Emitter X", 72},
        {u"Emitter Y", -10}, {u"Emitter Width", 90}, {u"Emitter Height", 8}, {u"Direction", 245},
        {u"Spread", 12}, {u"Speed", 110}, {u"Shape", 5}, {u"Size", 0.45}, {u"Size Variation", 50},
        {u"Softness", 55}, {u"Align to Motion", 1}, {u"Stretch", 220}, {u"Fade In", 4},
        {u"Fade Out", 30}, {u"Blend Mode", 12}},
       {{0, 1, 0.98, 0.88}, {40, 1, 0.72, 0.32}, {100, 0.72, 0.22, 0.08}},
       {{0, 100}, {100, 0}}},
      {u"Stardust", u"A slow field of distant points fading in and out",
       u"Space", u"stardust twinkle distant stars field night",
       {{u"Particles", 350}, {u"Life", 6}, {u"Life Variation", 50}, {u"Emitter Width", 120},
        {u"Emitter Height", 110}, {u"Direction", 0}, {u"Spread", 360}, {u"Speed", 1.2},
        {u"Speed Variation", 70}, {u"Shape", 1}, {u"Size", 0.22}, {u"Size Variation", 65},
        {u"Softness", 50}, {u"Fade In", 30}, {u"Fade Out", 30}, {u"Blend Mode", 12},
        {u"Opacity", 85}},
       {{0, 0.86, 0.92, 1}, {100, 0.62, 0.72, 1}},
       {{0, 0}, {30, 90}, {70, 90}, {100, 0}}},
      // clang-format on
  };
}

}  // namespace

const std::vector<ParticlePreset>& ParticlePresetTable() {
  static const std::vector<ParticlePreset> table = [] {
    std::vector<ParticlePreset> presets;
    for (PresetRow& row : PresetRows()) {
      presets.push_back(
          {row.name, row.description, row.category, row.keywords, std::move(row.values),
           [colors = std::move(row.colors), opacities = std::move(row.opacities)] {
             return MakeParticleColorRamp(colors, opacities, GradientColorSpace::Oklab);
           }});
    }
    return presets;
  }();
  return table;
}

const std::vector<ParticlePresetSummary>& ParticlePresetSummaries() {
  static const std::vector<ParticlePresetSummary> summaries = [] {
    std::vector<ParticlePresetSummary> list;
    for (const ParticlePreset& preset : ParticlePresetTable()) {
      list.push_back({std::u16string(preset.name), std::u16string(preset.description),
                      std::u16string(preset.category), std::u16string(preset.keywords)});
    }
    return list;
  }();
  return summaries;
}

Effect MakeParticlePresetParameters(std::int32_t preset, std::uint64_t effectId) {
  Effect effect = MakeEffect(kParticleSystemEffectType, effectId);
  const std::vector<ParticlePreset>& table = ParticlePresetTable();
  if (preset < 0 || static_cast<std::size_t>(preset) >= table.size()) return effect;
  const ParticlePreset& row = table[static_cast<std::size_t>(preset)];
  for (const auto& [name, value] : row.values) {
    if (EffectParam* param = FindEffectParam(effect.params, name)) param->value = Curve(value);
  }
  if (row.makeColor) {
    if (EffectParam* color = FindEffectParam(effect.params, u"Color"))
      color->gradient = row.makeColor();
  }
  return effect;
}

std::int32_t MatchParticlePreset(const Effect& effect) {
  if (effect.type != kParticleSystemEffectType) return -1;
  const std::int32_t count = static_cast<std::int32_t>(ParticlePresetTable().size());
  for (std::int32_t index = 0; index < count; ++index) {
    const Effect preset = MakeParticlePresetParameters(index, effect.id);
    if (std::equal(preset.params.begin(), preset.params.end(), effect.params.begin(),
                   effect.params.end(), EffectParamsEqual)) {
      return index;
    }
  }
  return -1;
}

}  // namespace rhv::project
