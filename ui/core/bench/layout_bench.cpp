// Layout and hit testing of a tree of 10,000 elements: 100 vertical stacks of 100 boxes inside
// one horizontal stack.
#include <benchmark/benchmark.h>

#include <memory>

#include "ui/core/containers.h"
#include "ui/core/element.h"

namespace {

class Box : public crl::ui::Element {
 public:
  crl::Size OnMeasure(const crl::ui::SizeConstraints&) override { return {40, 12}; }
};

std::shared_ptr<crl::ui::StackPanel> MakeTree() {
  auto root = std::make_shared<crl::ui::StackPanel>(0);
  for (int c = 0; c < 100; ++c) {
    auto column = std::make_shared<crl::ui::StackPanel>(1);
    column->SetSpacing(1);
    for (int r = 0; r < 100; ++r) column->AddChild(std::make_shared<Box>());
    root->AddChild(column);
  }
  return root;
}

void BM_LayoutTenThousand(benchmark::State& state) {
  auto root = MakeTree();
  for (auto _ : state) {
    root->Invalidate(crl::ui::kDirtyAll);
    for (const auto& column : root->Children()) column->Invalidate(crl::ui::kDirtyMeasure);
    root->Measure({4000, 4000, 1300, 1300});
    root->Arrange({0, 0, 4000, 1300});
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_LayoutTenThousand);

void BM_HitTestTenThousand(benchmark::State& state) {
  auto root = MakeTree();
  root->Measure({4000, 4000, 1300, 1300});
  root->Arrange({0, 0, 4000, 1300});
  float x = 0;
  for (auto _ : state) {
    x = x >= 3999 ? 0 : x + 37;
    benchmark::DoNotOptimize(root->HitTest({x, 640}));
  }
}
BENCHMARK(BM_HitTestTenThousand);

}  // namespace

BENCHMARK_MAIN();
