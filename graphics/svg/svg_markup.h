#pragma once

#include "graphics/svg/svg_parser_state.h"

namespace rhv::media {

// One pass over NUL-terminated markup, overwriting "<" and ">" and the ends of names and values
// with terminators, handing start tags, end tags and content to the parser. Declarations,
// comments and CDATA sections are ignored up to their first ">".
void ReadSvgMarkup(char* text, SvgParser& parser);

}  // namespace rhv::media
