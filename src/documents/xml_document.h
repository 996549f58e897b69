#pragma once

#include "documents/message_box_sink.h"
#include "documents/xml_node_ref.h"
#include "text/gbk_text.h"

#include <memory>
#include <pugixml.hpp>

namespace chenglan {

// What the last load of a document met: code 0 and no reason when it went well.
struct XmlParseError
{
    int code = 0;
    GbkText reason;
    long long offset = 0; // bytes from the start of the UTF-8 text
};

// One XML document, its nodes reached by paths: "skey" finds the first skey element anywhere
// in the document, the document element included; the rest of XPath's location paths work
// as well ("a/b", "//a[@k='v']"). Texts in and out are GbkText; the document is kept in
// Unicode. Loads from texts and local files only. A failure gives the empty result ("", 0,
// false, an empty reference); nothing throws. Made, used and ended on one thread.
class XmlDocument
{
public:
    // Starts COM on this thread and makes an empty DOM. A message box that saving may need
    // goes to messageBox; without one nothing is shown.
    explicit XmlDocument(std::shared_ptr<MessageBoxSink> messageBox = nullptr);
    ~XmlDocument();
    XmlDocument(XmlDocument&& other) noexcept;
    XmlDocument& operator=(XmlDocument&& other) noexcept;
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    void SetMessageBoxSink(std::shared_ptr<MessageBoxSink> messageBox);

    // Ends the document: releases the DOM and stops COM; the object then gives its failure
    // results. Runs once, the destructor runs it when nobody did.
    void Destroy();
    // A second object on the same DOM: a change through either shows in both.
    XmlDocument Copy() const;
    // Drops the DOM for good.
    void Clear();
    bool CreateNew(const GbkText& rootName);
    XmlNodeRef GetDomObject() const;
    bool LoadFile(const GbkText& path = {});
    bool LoadXml(const GbkText& text);
    bool 导出到文件(const GbkText& filePath = {});
    GbkText GetText() const;
    GbkText GetXml() const;
    void EmptyOperation() {}
    bool RenameAttribute(const GbkText& path, const GbkText& oldName, const GbkText& newName);
    bool SetAttributeText(const GbkText& path, const GbkText& name, const GbkText& value);
    bool SetNodeValue(const GbkText& path, const GbkText& value);
    bool RenameNode(const GbkText& path, const GbkText& newName);
    bool AddChild(const GbkText& parentPath, const GbkText& name, const GbkText& value = {},
                  bool asCdata = false);
    bool RemoveNode(const GbkText& path);
    bool AddAttribute(const GbkText& path, const GbkText& name, const GbkText& value = {});
    bool RemoveAttribute(const GbkText& path, const GbkText& name);
    GbkText GetUrl() const;
    GbkText GetAttributeValue(const GbkText& path, const GbkText& name) const;
    int GetAttributes(const GbkText& path, TextArray* names = nullptr,
                      TextArray* values = nullptr) const;
    int GetAttributeCount(const GbkText& path) const;
    GbkText GetNodeValue(const GbkText& path) const;
    int GetChildNames(const GbkText& path, TextArray& names) const;
    int GetChildCount(const GbkText& path) const;
    GbkText GetRootName() const;
    GbkText GetParentName(const XmlNodeRef& node) const;
    XmlNodeRef GetRootNode() const;
    XmlNodeRef GetParentNode(const GbkText& path) const;
    XmlNodeRef FindNode(const GbkText& path) const;
    XmlNodeRef CloneNode(const XmlNodeRef& node) const;
    XmlNodeRef ReplaceNode(const XmlNodeRef& node, const XmlNodeRef& newNode);
    template <typename Unused> void EmptyOperationWithArgument(const Unused&) {}
    XmlParseError ReadParseError() const;

private:
    struct Dom;

    void Construct();
    void Destruct();
    pugi::xml_node Find(const GbkText& path) const;
    bool Load(const std::string& utf8, pugi::xml_encoding encoding, const GbkText& url);
    std::shared_ptr<pugi::xml_document> Owner() const;

    std::shared_ptr<Dom> m_dom;
    std::shared_ptr<MessageBoxSink> m_messageBox;
    bool m_comStarted = false;
};

} // namespace chenglan
