#include "project/records/effect.h"

#include <array>
#include <type_traits>
#include <utility>

namespace rhv::project {
namespace {

constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 4> kRetiredNames{{
    {u"Blurriness", u"Radius"},
    {u"Repeat Edge Pixels", u"Extend Edges"},
    {u"Spill Suppression", u"Despill"},
    {u"Edge Feather", u"Softness"},
}};

template <typename Params>
auto FindByName(Params& params, std::u16string_view name) -> decltype(params.data()) {
  using Param = std::remove_pointer_t<decltype(params.data())>;
  auto named = [&](std::u16string_view wanted) -> Param* {
    for (Param& param : params) {
      if (param.name == wanted) return &param;
    }
    return nullptr;
  };
  if (Param* found = named(name)) return found;
  for (const auto& [retired, current] : kRetiredNames) {
    if (name == retired) return named(current);
  }
  return nullptr;
}

}  // namespace

EffectParam* FindEffectParam(std::vector<EffectParam>& params, std::u16string_view name) {
  return FindByName(params, name);
}

const EffectParam* FindEffectParam(const std::vector<EffectParam>& params,
                                   std::u16string_view name) {
  return FindByName(params, name);
}

EffectParam* Effect::FindParam(std::u16string_view name) {
  return FindEffectParam(params, name);
}

const EffectParam* Effect::FindParam(std::u16string_view name) const {
  return FindEffectParam(params, name);
}

}  // namespace rhv::project
