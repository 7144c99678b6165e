#include "graphics/svg_media/svg_document_check.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "graphics/svg_media/css_animation_scan.h"

namespace rhv::media {

namespace {

constexpr std::string_view kSmilElements[] = {"animate",       "animateColor", "animateTransform",
                                              "animateMotion", "set",          "discard"};

struct ElementFeature {
  std::string_view element;
  std::string_view feature;
};

constexpr ElementFeature kElementFeatures[] = {
    {"text", "text"},
    {"tspan", "text"},
    {"filter", "filters"},
    {"image", "embedded images"},
    {"use", "symbol reuse"},
    {"foreignObject", "HTML foreign objects"},
    {"script", "SVG scripts"},
};

void AddFeature(std::vector<std::string>& features, std::string_view name) {
  if (std::find(features.begin(), features.end(), name) == features.end()) {
    features.emplace_back(name);
  }
}

std::string_view PrefixOf(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

class DocumentWalk {
 public:
  DocumentWalk(const pugi::xml_node& root, std::vector<std::string>& features)
      : features_(features) {
    lenient_ = SvgNamespaceUri(root).empty() && std::string_view(root.name()).find(':') ==
                                                     std::string_view::npos;
  }

  bool CountsAsSvg(const pugi::xml_node& element) const {
    const std::string uri = SvgNamespaceUri(element);
    if (uri == kSvgNamespace) return true;
    return lenient_ && uri.empty() && std::string_view(element.name()).find(':') ==
                                          std::string_view::npos;
  }

  // Walks every element from the root; false with the sentence when a limit is passed.
  bool Walk(const pugi::xml_node& root, std::string& error) {
    std::vector<std::pair<pugi::xml_node, std::size_t>> stack = {{root, 1}};
    std::size_t counted = 0;
    while (!stack.empty()) {
      const auto [element, depth] = stack.back();
      stack.pop_back();
      ++counted;
      if (counted > kMaxSvgElements || depth > kMaxSvgDepth) {
        error = "The SVG exceeds the element or nesting limit.";
        return false;
      }
      if (Dropped(element)) {
        dropped_.push_back(element);
      } else if (!Examine(element, error)) {
        return false;
      }
      std::vector<pugi::xml_node> children;
      for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) children.push_back(child);
      }
      for (auto child = children.rbegin(); child != children.rend(); ++child) {
        if (counted + stack.size() >= kMaxSvgElements) {
          error = "The SVG exceeds the element or nesting limit.";
          return false;
        }
        stack.emplace_back(*child, depth + 1);
      }
    }
    return true;
  }

  void Normalise() {
    for (pugi::xml_node& element : prefixed_) {
      const std::string local(SvgLocalName(element.name()));
      element.set_name(local.c_str());
      pugi::xml_attribute xmlns = element.attribute("xmlns");
      if (!xmlns) xmlns = element.append_attribute("xmlns");
      xmlns.set_value(std::string(kSvgNamespace).c_str());
    }
    for (auto element = dropped_.rbegin(); element != dropped_.rend(); ++element) {
      element->parent().remove_child(*element);
    }
  }

 private:
  bool Dropped(const pugi::xml_node& element) const {
    for (pugi::xml_node node = element; node && node.type() == pugi::node_element;
         node = node.parent()) {
      if (!CountsAsSvg(node)) return true;
      const std::string_view local = SvgLocalName(node.name());
      if (local == "metadata" || local == "title" || local == "desc") return true;
    }
    return false;
  }

  bool Examine(const pugi::xml_node& element, std::string& error) {
    const std::string_view local = SvgLocalName(element.name());
    for (const ElementFeature& entry : kElementFeatures) {
      if (entry.element == local) AddFeature(features_, entry.feature);
    }
    if (std::find(std::begin(kSmilElements), std::end(kSmilElements), local) !=
        std::end(kSmilElements)) {
      AddFeature(features_, "SVG animation (SMIL)");
    }
    if (local == "style") {
      for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
          if (ContainsCssAnimation(child.value())) AddFeature(features_, "SVG animation (CSS)");
          break;
        }
      }
    }
    std::size_t attributes = 0;
    for (const pugi::xml_attribute& attribute : element.attributes()) {
      if (++attributes > kMaxSvgAttributes) {
        error = "An SVG element exceeds the attribute limit.";
        return false;
      }
      const std::string_view name = attribute.name();
      if (name == "style" && ContainsCssAnimation(attribute.value())) {
        AddFeature(features_, "SVG animation (CSS)");
      }
      if (name.size() > 2 && name.starts_with("on")) AddFeature(features_, "SVG scripts");
    }
    if (local.size() != std::string_view(element.name()).size()) prefixed_.push_back(element);
    return true;
  }

  std::vector<std::string>& features_;
  bool lenient_ = false;
  std::vector<pugi::xml_node> dropped_;
  std::vector<pugi::xml_node> prefixed_;
};

}  // namespace

std::string SvgNamespaceUri(const pugi::xml_node& element) {
  const std::string_view prefix = PrefixOf(element.name());
  const std::string attributeName =
      prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
  for (pugi::xml_node node = element; node && node.type() == pugi::node_element;
       node = node.parent()) {
    const pugi::xml_attribute declaration = node.attribute(attributeName.c_str());
    if (declaration) return declaration.value();
  }
  return {};
}

std::string_view SvgLocalName(std::string_view qualifiedName) {
  const std::size_t colon = qualifiedName.find(':');
  return colon == std::string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
}

bool CheckSvgDocument(std::string& text, std::vector<std::string>& features, std::string& error) {
  pugi::xml_document document;
  const pugi::xml_parse_result parsed =
      document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    error = "The SVG XML is invalid at byte " + std::to_string(parsed.offset) + ": " +
            parsed.description();
    return false;
  }
  const pugi::xml_node root = document.document_element();
  for (pugi::xml_node sibling = root.next_sibling(); sibling; sibling = sibling.next_sibling()) {
    if (sibling.type() == pugi::node_element) {
      error = "The SVG XML contains more than one document root.";
      return false;
    }
  }
  DocumentWalk walk(root, features);
  if (!root || SvgLocalName(root.name()) != "svg" || !walk.CountsAsSvg(root)) {
    error = "The document root is not an SVG element.";
    return false;
  }
  if (!walk.Walk(root, error)) return false;
  walk.Normalise();
  std::ostringstream out;
  document.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  text = std::move(out).str();
  return true;
}

}  // namespace rhv::media
