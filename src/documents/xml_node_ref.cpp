/*
 * Reads a reference's name, value and XML through the DOM helpers and turns the UTF-8 results into
 * GbkText. Each read goes through Node, which gives an empty node when there is no owner or the
 * node is no longer found in the owner's tree.
 */
#include "documents/xml_node_ref.h"

#include "documents/document_text.h"
#include "documents/xml_dom.h"

#include <sstream>

namespace chenglan {

pugi::xml_node XmlNodeRef::Node() const
{
    if (!m_owner || !ContainsNode(*m_owner, m_node)) {
        return {};
    }
    return m_node;
}

GbkText XmlNodeRef::NodeName() const
{
    return GbkTextFromUtf8(DomNodeName(Node()));
}

GbkText XmlNodeRef::NodeValue() const
{
    return GbkTextFromUtf8(DomNodeValue(Node()));
}

GbkText XmlNodeRef::Xml() const
{
    const pugi::xml_node node = Node();
    if (!node) {
        return {};
    }
    std::ostringstream out;
    // format_raw writes no indentation or line breaks, and format_no_declaration writes no XML
    // declaration.
    node.print(out, "", pugi::format_raw | pugi::format_no_declaration);
    return GbkTextFromUtf8(out.str());
}

} // namespace chenglan
