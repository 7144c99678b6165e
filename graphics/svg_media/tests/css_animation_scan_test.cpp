#include "graphics/svg_media/css_animation_scan.h"

#include <gtest/gtest.h>

namespace rhv::media {
namespace {

TEST(CssAnimationScanTest, FindsAnimationsOutsideStringsAndComments) {
  struct Case {
    const char* css;
    bool animated;
  } const cases[] = {
      {"animation: spin 1s", true},
      {"fill:red; ANIMATION  :spin", true},
      {"-webkit-animation-name: spin", true},
      {"animation-duration:2s", true},
      {"@keyframes spin { from {} }", true},
      {"@-WEBKIT-KEYFRAMES spin {}", true},
      {"@media keyframes {}", false},
      {"animations: 1", false},
      {"my-animation: 1", false},
      {"animation", false},
      {"/* animation: spin */ fill: red", false},
      {"content: \"animation: x\"", false},
      {"content: 'a\\'animation: x'", false},
      {"fill: red; /* open comment animation: x", false},
      {"content: \"open string; animation: x", false},
      {"animation: x; content: \"open", true},
      {"/", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ContainsCssAnimation(c.css), c.animated) << c.css;
  }
}

}  // namespace
}  // namespace rhv::media
