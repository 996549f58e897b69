/*
 * Gives pugixml nodes the names, values and text content a DOM reports, plus the checks the
 * document needs on names and on whether a node is still in a tree. NextInTree walks a subtree in
 * document order with a loop instead of recursion; DomText and ContainsNode both walk with it, so
 * a deep tree does not deepen the call stack. All strings are UTF-8, as pugixml holds them.
 */
#include "documents/xml_dom.h"

namespace chenglan {
namespace {

// The next node after node in document order within root, without recursion.
pugi::xml_node NextInTree(const pugi::xml_node& root, pugi::xml_node node)
{
    // Descends first: a node with children goes on with its first child.
    if (node.first_child()) {
        return node.first_child();
    }
    // Otherwise climbs until a node below root has a next sibling; reaching root ends the walk
    // with an empty node, so root's own siblings are never visited. Example: root a holds b (which
    // holds c) and d; from c there is no sibling, so it climbs to b and returns d.
    while (node && node != root) {
        if (node.next_sibling()) {
            return node.next_sibling();
        }
        node = node.parent();
    }
    return {};
}

bool IsNameStart(unsigned char c)
{
    // Every byte of 0x80 or above passes, so each byte of a multi-byte UTF-8 character is
    // accepted; the test is per byte, not per character.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

} // namespace

std::string DomNodeName(const pugi::xml_node& node)
{
    switch (node.type()) {
    case pugi::node_element:
    case pugi::node_pi:
        return node.name();
    case pugi::node_pcdata:
        return "#text";
    case pugi::node_cdata:
        return "#cdata-section";
    case pugi::node_comment:
        return "#comment";
    case pugi::node_document:
        return "#document";
    case pugi::node_declaration:
        return "xml";
    // A doctype's value holds the whole declaration body; its name is what comes before the first
    // space, tab, line break or '['. Example: "html [ ... ]" gives "html"; a value with none of
    // these gives npos, and substr then returns it whole.
    case pugi::node_doctype: {
        const std::string value = node.value();
        return value.substr(0, value.find_first_of(" \t\r\n["));
    }
    default:
        return {};
    }
}

std::string DomNodeValue(const pugi::xml_node& node)
{
    switch (node.type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_pi:
        return node.value();
    // pugixml keeps the declaration's pseudo-attributes as attributes; they are joined back as
    // name="value" pairs with single spaces, e.g. version="1.0" encoding="UTF-8".
    case pugi::node_declaration: {
        std::string value;
        for (const auto& attribute : node.attributes()) {
            if (!value.empty()) {
                value += ' ';
            }
            value += std::string(attribute.name()) + "=\"" + attribute.value() + '"';
        }
        return value;
    }
    default:
        return {};
    }
}

std::string DomText(const pugi::xml_node& node)
{
    // A text or CDATA node is its own content. For any other node the walk starts at its first
    // child, so the value of a comment or processing instruction is not included and such a node
    // gives "".
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
        return node.value();
    }
    std::string text;
    for (pugi::xml_node at = node.first_child(); at; at = NextInTree(node, at)) {
        if (at.type() == pugi::node_pcdata || at.type() == pugi::node_cdata) {
            text += at.value();
        }
    }
    return text;
}

bool SetDomText(pugi::xml_node node, std::string_view text)
{
    switch (node.type()) {
    case pugi::node_element: {
        // Every child goes, elements and comments included. An empty text leaves the element with
        // no child at all rather than an empty text node.
        node.remove_children();
        if (text.empty()) {
            return true;
        }
        return node.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
    }
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_pi:
        // The document, declaration and doctype nodes fall to default and report false.
        return node.set_value(std::string(text).c_str());
    default:
        return false;
    }
}

bool IsXmlName(std::string_view name)
{
    // A digit, '-' or '.' is allowed only after the first byte. Example: "1a" is refused, "a-1" is
    // accepted, and "" is refused.
    if (name.empty() || !IsNameStart(static_cast<unsigned char>(name.front()))) {
        return false;
    }
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (!IsNameStart(byte) && !(byte >= '0' && byte <= '9') && byte != '-' && byte != '.') {
            return false;
        }
    }
    return true;
}

bool ContainsNode(const pugi::xml_node& root, const pugi::xml_node& node)
{
    // A null node is never contained, even when root is null too.
    if (!node) {
        return false;
    }
    if (node == root) {
        return true;
    }
    // Visits the whole subtree one node at a time, so the cost grows with the document;
    // XmlNodeRef::Node pays it on every read.
    for (pugi::xml_node at = root.first_child(); at; at = NextInTree(root, at)) {
        if (at == node) {
            return true;
        }
    }
    return false;
}

bool IsSelfOrAncestor(const pugi::xml_node& ancestor, const pugi::xml_node& node)
{
    // Starts at node itself, so node == ancestor is true. The walk stops at the null parent above
    // the top, so a null ancestor gives false.
    for (pugi::xml_node at = node; at; at = at.parent()) {
        if (at == ancestor) {
            return true;
        }
    }
    return false;
}

} // namespace chenglan
