#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"
#include "project/records/effect.h"

namespace rhv::project {

// The stable text key of an effect type, wherever a type is stored as text (project files,
// settings, automation); "transform" for a number outside 0..171.
std::string_view EffectTypeKey(EffectType type);
// Exact, case-sensitive: the keys of types 0..171 first, then the retired keys of earlier
// stylize effects, which read as the stylize type that replaced them. False leaves `out` alone.
bool ParseEffectTypeKey(std::string_view text, EffectType* out);

// One effect of a clip. The reader makes a fresh effect of the type with every parameter at its
// catalogue default, then applies the parameters the file names; names the type does not define
// are dropped. On failure `out` is left as it was.
crl::platform::Json WriteEffect(const Effect& effect);
bool ReadEffect(const crl::platform::Json& value, Effect* out, std::string* message = nullptr);

// The parameter arrays of backdrop and particle clips, which hold the parameters of a generated
// visual. The reader updates a list that holds the type's defaults, matching names exactly.
crl::platform::Json WriteGeneratedVisualParameters(const std::vector<EffectParam>& params);
bool ReadGeneratedVisualParameters(const crl::platform::Json& value,
                                   std::vector<EffectParam>* params,
                                   std::string* message = nullptr);

// The members that a parameter of the reference, text and animation kinds carries besides its
// value curve: "reference", "referenceScope", "referenceName"; "text" (at most 4096 bytes);
// "animation". Other kinds have none.
void WriteParameterKindMembers(crl::platform::Json& object, const EffectParam& param);
// A reader failure may leave what it read before the failing member (a reference id read before
// a refused scope stays set); its caller discards the whole parameter then.
bool ReadParameterKindMembers(const crl::platform::Json& value, EffectParam* param,
                              std::string* message = nullptr);
// The same for one parameter arriving outside the project file; false also for a value that is
// not an object.
// Only the members above, in a fresh object: what automation reports as a parameter's payload
// (an empty object for kinds without one).
crl::platform::Json EffectParamPayloadJson(const EffectParam& param);
bool ReadEffectParameterExtras(const crl::platform::Json& value, EffectParam* param,
                               std::string* message = nullptr);

}  // namespace rhv::project
