#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace rhv::media {

inline constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";
inline constexpr std::size_t kMaxSvgElements = 20000;
inline constexpr std::size_t kMaxSvgDepth = 128;
inline constexpr std::size_t kMaxSvgAttributes = 256;

// The namespace URI bound to the element's prefix on it or its nearest ancestor that declares it;
// empty when none does.
std::string SvgNamespaceUri(const pugi::xml_node& element);

// The part of a qualified name after its first ':', or the whole name.
std::string_view SvgLocalName(std::string_view qualifiedName);

// Checks the XML document against the editor's limits and rewrites `text` in place into plain
// SVG the parser understands: prefixed SVG elements renamed to their local names, metadata,
// titles, descriptions and foreign-namespace elements removed, comments and declarations gone.
// Adds the names of features that will not be drawn to `features` (each once, in the order first
// met). False with a sentence in `error` when the document is refused; `text` is then unchanged.
bool CheckSvgDocument(std::string& text, std::vector<std::string>& features, std::string& error);

}  // namespace rhv::media
