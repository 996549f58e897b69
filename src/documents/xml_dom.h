#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace chenglan {

// The DOM's view of pugixml nodes, in UTF-8.

// nodeName: the tag of an element, "#text", "#cdata-section", "#comment", "#document", the
// target of a processing instruction ("xml" for the declaration).
std::string DomNodeName(const pugi::xml_node& node);

// nodeValue: the text of a text, CDATA, comment or processing instruction; "" for the rest.
std::string DomNodeValue(const pugi::xml_node& node);

// The text content: every text and CDATA below the node, in document order.
std::string DomText(const pugi::xml_node& node);

// Sets the text content: an element's children give way to one text; a character node takes
// the value. False for nodes that hold no text.
bool SetDomText(pugi::xml_node node, std::string_view text);

// Whether a name may name an element or an attribute.
bool IsXmlName(std::string_view name);

// Whether node is still part of the tree under root; a node removed since reads as none.
bool ContainsNode(const pugi::xml_node& root, const pugi::xml_node& node);

// Whether ancestor is node or one of its ancestors.
bool IsSelfOrAncestor(const pugi::xml_node& ancestor, const pugi::xml_node& node);

} // namespace chenglan
