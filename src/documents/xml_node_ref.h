#pragma once

#include "text/gbk_text.h"

#include <memory>
#include <pugixml.hpp>

namespace chenglan {

// A reference to a node of an XmlDocument, or to the document itself; empty when it stands
// for no node. It keeps its document alive. A node that has since been removed from its
// document reads as no node. Clones and replaced nodes are detached: they belong to no
// place in any document.
class XmlNodeRef
{
public:
    XmlNodeRef() = default;

    bool IsEmpty() const { return !Node(); }
    GbkText NodeName() const;
    GbkText NodeValue() const;
    // The node with everything below it as XML text.
    GbkText Xml() const;

private:
    friend class XmlDocument;

    XmlNodeRef(std::shared_ptr<pugi::xml_document> owner, pugi::xml_node node, bool detached)
        : m_owner(std::move(owner)), m_node(node), m_detached(detached)
    {
    }

    pugi::xml_node Node() const;
    bool IsDetached() const { return m_detached; }

    std::shared_ptr<pugi::xml_document> m_owner;
    pugi::xml_node m_node;
    bool m_detached = false;
};

} // namespace chenglan
