/*
 * Keeps an XML document in pugixml and offers path-based editing and reading to callers that work
 * in GBK text. Each object holds a shared Dom with the parsed document, the source URL and the
 * outcome of the last load. Public methods convert their GBK arguments to UTF-8, resolve the path
 * with Find as an XPath expression from the document element, act on the first match, and convert
 * results back to GBK. LoadFile and LoadXml both end in Load, which also demands a single document
 * element. Construct and Destruct pair one COM start with one stop per object, and node references
 * share ownership of the Dom through Owner.
 */
#include "documents/xml_document.h"

#include "documents/document_text.h"
#include "documents/xml_dom.h"
#include "platform/com/com.h"
#include "text/encoding.h"
#include "text/text_helpers.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace chenglan {

// Shared by every copy made with Copy and kept alive by node references from Owner, so a change
// made through one of them is seen by all.
struct XmlDocument::Dom
{
    pugi::xml_document document;
    GbkText url; // where the document was loaded from; empty for a text
    // Written by each Load and by LoadFile's missing-file case; it holds status_ok after a good
    // load.
    XmlParseError lastError;
};

namespace {

// As a fragment, so that text outside the document element is kept and can be refused.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration |
                                   pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype |
                                   pugi::parse_fragment;

// Only A to Z change; other bytes, multi-byte characters included, pass as they are.
std::string LowerAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Compares against lower-case names only, so callers lower-case first, as both DeclaredEncoding
// overloads do.
bool IsChineseEncoding(const std::string& name)
{
    return name == "gbk" || name == "gb2312" || name == "gb18030" || name == "cp936" ||
           name == "x-gbk" || name == "windows-936";
}

// The encoding named in the XML declaration at the start of bytes, lower-cased.
std::string DeclaredEncoding(std::string_view bytes)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
    }
    // Only a declaration at the very start counts; anything else, leading spaces included, gives
    // an empty name.
    if (bytes.substr(0, 5) != "<?xml") {
        return {};
    }
    // Without "?>" the rest of the bytes is searched.
    const std::string_view declaration = bytes.substr(0, bytes.find("?>"));
    const std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) {
        return {};
    }
    // Either quote opens the value and the same quote must close it, so encoding='GBK' gives
    // "gbk".
    const std::size_t open = declaration.find_first_of("\"'", at);
    if (open == std::string_view::npos) {
        return {};
    }
    const std::size_t close = declaration.find(declaration[open], open + 1);
    if (close == std::string_view::npos) {
        return {};
    }
    return LowerAscii(std::string(declaration.substr(open + 1, close - open - 1)));
}

// Reads the declaration node that parse_declaration keeps; the result is empty when there is no
// declaration or it names no encoding.
std::string DeclaredEncoding(const pugi::xml_document& document)
{
    for (const auto& node : document.children()) {
        if (node.type() == pugi::node_declaration) {
            return LowerAscii(node.attribute("encoding").value());
        }
    }
    return {};
}

std::string Serialise(const pugi::xml_node& node, pugi::xml_encoding encoding,
                      unsigned extraFlags = 0)
{
    std::ostringstream out;
    // format_raw writes no indentation or line breaks; format_no_declaration only stops pugixml
    // adding a declaration of its own, so a parsed declaration is still written as a node.
    node.print(out, "", pugi::format_raw | pugi::format_no_declaration | extraFlags, encoding);
    return out.str();
}

// MSXML-style well-formedness beyond pugixml's: exactly one document element and no text
// outside it.
bool HasOneDocumentElement(const pugi::xml_document& document)
{
    // Comments, processing instructions, the doctype and the declaration may stand beside the
    // element; only text or CDATA at top level fails. Whitespace-only text is not kept under the
    // default options, so line breaks between these nodes pass.
    int elements = 0;
    for (const auto& node : document.children()) {
        if (node.type() == pugi::node_element) {
            ++elements;
        } else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            return false;
        }
    }
    // Zero elements and two elements both fail.
    return elements == 1;
}

// Example: "config/item/" becomes "//config/item", which matches anywhere in the document; an
// empty path becomes "//", which is no complete XPath, so Find yields no node.
GbkText NormalisedPath(GbkText path)
{
    if (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    if (path.rfind("//", 0) != 0) {
        path.insert(0, "//");
    }
    return path;
}

std::string Utf8(const GbkText& text)
{
    return Utf8FromGbkText(text);
}

} // namespace

XmlDocument::XmlDocument(std::shared_ptr<MessageBoxSink> messageBox)
    : m_messageBox(std::move(messageBox))
{
    Construct();
}

XmlDocument::~XmlDocument()
{
    Destruct();
}

// exchange leaves the source with m_comStarted false, so its destructor does nothing in Destruct
// and COM is stopped only once.
XmlDocument::XmlDocument(XmlDocument&& other) noexcept
    : m_dom(std::move(other.m_dom)), m_messageBox(std::move(other.m_messageBox)),
      m_comStarted(std::exchange(other.m_comStarted, false))
{
}

XmlDocument& XmlDocument::operator=(XmlDocument&& other) noexcept
{
    if (this != &other) {
        // Destruct first stops this object's own COM start and drops its share of the Dom, before
        // it takes over the other object's.
        Destruct();
        m_dom = std::move(other.m_dom);
        m_messageBox = std::move(other.m_messageBox);
        m_comStarted = std::exchange(other.m_comStarted, false);
    }
    return *this;
}

void XmlDocument::SetMessageBoxSink(std::shared_ptr<MessageBoxSink> messageBox)
{
    m_messageBox = std::move(messageBox);
}

void XmlDocument::Construct()
{
    ComInitialize();
    // The flag marks that this object owes one ComUninitialize.
    m_comStarted = true;
    m_dom = std::make_shared<Dom>();
}

void XmlDocument::Destruct()
{
    // Guards moved-from and already destroyed objects, so Destroy followed by the destructor stops
    // COM only once.
    if (!m_comStarted) {
        return;
    }
    // Only this object's share of the Dom goes; copies and node references keep theirs.
    Clear();
    ComUninitialize();
    m_comStarted = false;
}

void XmlDocument::Destroy()
{
    // After Destroy m_dom is empty, so reads return empty values and edits and loads return false.
    Destruct();
}

// Every object, copies included, starts COM once and stops it once.
XmlDocument XmlDocument::Copy() const
{
    // The copy runs its own Construct; its fresh Dom is then dropped for the shared one, so edits
    // made through either object show in both.
    XmlDocument copy(m_messageBox);
    copy.m_dom = m_dom;
    return copy;
}

void XmlDocument::Clear()
{
    // Nothing creates a new Dom afterwards: LoadFile, LoadXml and CreateNew return false on this
    // object from then on.
    m_dom.reset();
}

bool XmlDocument::CreateNew(const GbkText& rootName)
{
    // The declaration names gbk, so 导出到文件 writes GBK bytes for such a document. Example: "config"
    // gives the declaration followed by <config></config>; a root name that is no XML name fails
    // in the parse and leaves no document.
    const GbkText declaration = "<?xml version=\"1.0\" encoding=\"gbk\" ?>\r\n";
    return LoadXml(declaration + "<" + rootName + "></" + rootName + ">");
}

XmlNodeRef XmlDocument::GetDomObject() const
{
    if (!m_dom) {
        return {};
    }
    // Refers to the document node itself, the parent of the document element.
    return XmlNodeRef(Owner(), m_dom->document, false);
}

// Local files only: a path is never taken for an address to fetch.
bool XmlDocument::LoadFile(const GbkText& path)
{
    if (!m_dom) {
        return false;
    }
    std::ifstream file(Utf8(path), std::ios::binary);
    // An empty path or a file that won't open clears the document and URL, as a failed parse does,
    // and records file-not-found.
    if (path.empty() || !file) {
        m_dom->document.reset();
        m_dom->url.clear();
        m_dom->lastError = XmlParseError{pugi::status_file_not_found, "file not found", 0};
        return false;
    }
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // pugixml knows no Chinese code pages: such files are read through our converter.
    if (IsChineseEncoding(DeclaredEncoding(bytes))) {
        // The bytes are converted from GBK to UTF-8 and parsed as UTF-8; the declaration still
        // names the Chinese encoding, so a later export writes GBK again.
        return Load(SanitizeUtf8(GbkToUtf8(bytes)), pugi::encoding_utf8, path);
    }
    // Other files go to pugixml, which detects the encoding itself.
    return Load(bytes, pugi::encoding_auto, path);
}

bool XmlDocument::LoadXml(const GbkText& text)
{
    if (!m_dom) {
        return false;
    }
    // The bytes are parsed as UTF-8 whatever the text declares. The URL becomes empty, so 导出到文件
    // then needs a path.
    return Load(Utf8(text), pugi::encoding_utf8, {});
}

bool XmlDocument::Load(const std::string& bytes, pugi::xml_encoding encoding, const GbkText& url)
{
    pugi::xml_document& document = m_dom->document;
    // kParseOptions parse the text as a fragment, so HasOneDocumentElement can refuse text that
    // pugixml would accept.
    const pugi::xml_parse_result result =
        document.load_buffer(bytes.data(), bytes.size(), kParseOptions, encoding);
    XmlParseError error{result.status, GbkText(result.description()), result.offset};
    // The element count is checked only after a successful parse; otherwise the parser's own error
    // stands.
    if (result && !HasOneDocumentElement(document)) {
        error = XmlParseError{pugi::status_no_document_element,
                              "the text must hold exactly one document element", 0};
    }
    // The outcome is stored on success as well, so ReadParseError always reports the latest load.
    m_dom->lastError = error;
    if (error.code != pugi::status_ok) {
        document.reset(); // a failed load leaves no document element
        m_dom->url.clear();
        return false;
    }
    // The URL changes only on success; a failed load clears it.
    m_dom->url = url;
    return true;
}

bool XmlDocument::导出到文件(const GbkText& filePath)
{
    GbkText path = filePath;
    if (path.empty()) {
        // When no path is given, the URL of a file load, trimmed of spaces, is used.
        path = TrimSpaces(GetUrl());
    }
    if (path.empty()) {
        // Without a sink the call fails without showing anything.
        if (m_messageBox) {
            m_messageBox->ShowMessageBox(Utf8ToGbk("导出到文件() 命令需要提供在保存的文件位置"),
                                         Utf8ToGbk("信息："));
        }
        return false;
    }
    // The missing-path message is shown before the Dom is checked.
    if (!m_dom) {
        return false;
    }
    // The bytes are in the encoding that the document declares, UTF-8 when it names none.
    const pugi::xml_document& document = m_dom->document;
    const std::string encoding = DeclaredEncoding(document);
    std::string bytes;
    if (IsChineseEncoding(encoding)) {
        // For GBK the text is serialised as UTF-8 and then converted, since pugixml has no GBK
        // output.
        bytes = Utf8ToGbk(Serialise(document, pugi::encoding_utf8));
    } else if (encoding == "iso-8859-1" || encoding == "latin1") {
        bytes = Serialise(document, pugi::encoding_latin1);
    } else if (encoding == "utf-16") {
        // "utf-16" is written little-endian with a byte order mark.
        bytes = Serialise(document, pugi::encoding_utf16_le, pugi::format_write_bom);
    } else {
        // Any other name, and no name at all, is written as UTF-8.
        bytes = Serialise(document, pugi::encoding_utf8);
    }
    std::ofstream file(Utf8(path), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // Reports the stream state after close: false when the file could not be opened or written.
    return static_cast<bool>(file);
}

GbkText XmlDocument::GetText() const
{
    return m_dom ? GbkTextFromUtf8(DomText(m_dom->document)) : GbkText();
}

GbkText XmlDocument::GetXml() const
{
    return m_dom ? GbkTextFromUtf8(Serialise(m_dom->document, pugi::encoding_utf8)) : GbkText();
}

// Renames in place: the attribute keeps its value and its place. When the element already
// has an attribute of the new name, that one takes the value and the old one goes. True
// when an attribute of the old name was there to rename.
bool XmlDocument::RenameAttribute(const GbkText& path, const GbkText& oldName,
                                  const GbkText& newName)
{
    pugi::xml_node node = Find(path);
    const std::string from = Utf8(oldName);
    const std::string to = Utf8(newName);
    // The element must exist and the new name must be an XML name; the old name is taken as given.
    if (node.type() != pugi::node_element || !IsXmlName(to)) {
        return false;
    }
    pugi::xml_attribute old = node.attribute(from.c_str());
    // With the same name nothing changes, and the result tells whether the attribute exists.
    if (from == to) {
        return static_cast<bool>(old);
    }
    pugi::xml_attribute target = node.attribute(to.c_str());
    if (!old) {
        // The new attribute is set in any case, empty as the missing old one.
        if (!target) {
            node.append_attribute(to.c_str());
        } else {
            target.set_value("");
        }
        return false;
    }
    if (target) {
        target.set_value(old.value());
        node.remove_attribute(old);
    } else {
        // set_name renames the attribute where it stands.
        old.set_name(to.c_str());
    }
    return true;
}

bool XmlDocument::SetAttributeText(const GbkText& path, const GbkText& name, const GbkText& value)
{
    // A missing element gives a null attribute, so only an existing attribute is changed and none
    // is ever created.
    pugi::xml_attribute attribute = Find(path).attribute(Utf8(name).c_str());
    return attribute && attribute.set_value(Utf8(value).c_str());
}

bool XmlDocument::SetNodeValue(const GbkText& path, const GbkText& value)
{
    // Only the first child is looked at: in <a>x<b/></a> the "x" is set, while <a><b/>x</a> and an
    // empty <a/> return false.
    pugi::xml_node first = Find(path).first_child();
    switch (first.type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_pi:
        return first.set_value(Utf8(value).c_str());
    default:
        return false;
    }
}

// The new element carries the node's attributes and the value of its first child; the
// attributes go onto the new element itself, never onto another match of its path.
bool XmlDocument::RenameNode(const GbkText& path, const GbkText& newName)
{
    pugi::xml_node node = Find(path);
    const std::string name = Utf8(newName);
    pugi::xml_node parent = node.parent();
    // The document element's parent is the document node, so the root can be renamed too.
    if (!node || !parent || !IsXmlName(name)) {
        return false;
    }
    // The value is read before the old node is removed.
    const std::string text = DomNodeValue(node.first_child());
    // Inserting before the old node keeps its position among the siblings.
    pugi::xml_node element = parent.insert_child_before(name.c_str(), node);
    if (!element) {
        return false;
    }
    for (const auto& attribute : node.attributes()) {
        element.append_attribute(attribute.name()).set_value(attribute.value());
    }
    // Only the first child's value is carried over; the old node's other children go when it is
    // removed.
    SetDomText(element, text);
    parent.remove_child(node);
    return true;
}

// With asCdata the value goes into a CDATA section of the new element itself.
bool XmlDocument::AddChild(const GbkText& parentPath, const GbkText& name, const GbkText& value,
                           bool asCdata)
{
    pugi::xml_node parent = Find(parentPath);
    const std::string tag = Utf8(name);
    if (!parent || !IsXmlName(tag)) {
        return false;
    }
    // The new element becomes the parent's last child.
    pugi::xml_node element = parent.append_child(tag.c_str());
    if (!element) {
        return false;
    }
    if (!asCdata) {
        SetDomText(element, Utf8(value));
        return true;
    }
    pugi::xml_node section = element.append_child(pugi::node_cdata);
    return section && section.set_value(Utf8(value).c_str());
}

bool XmlDocument::RemoveNode(const GbkText& path)
{
    pugi::xml_node node = Find(path);
    // A path to the document element removes it from the document node, which leaves later paths
    // nothing to find.
    return node && node.parent().remove_child(node);
}

// True when the attribute is new, false when one of that name was replaced (it then holds
// the new value) and when there is no element to take it.
bool XmlDocument::AddAttribute(const GbkText& path, const GbkText& name, const GbkText& value)
{
    pugi::xml_node node = Find(path);
    const std::string attributeName = Utf8(name);
    if (node.type() != pugi::node_element || !IsXmlName(attributeName)) {
        return false;
    }
    const std::string text = Utf8(value);
    if (pugi::xml_attribute existing = node.attribute(attributeName.c_str())) {
        existing.set_value(text.c_str());
        return false;
    }
    // A new attribute is appended after the existing ones.
    return node.append_attribute(attributeName.c_str()).set_value(text.c_str());
}

bool XmlDocument::RemoveAttribute(const GbkText& path, const GbkText& name)
{
    pugi::xml_node node = Find(path);
    if (node.type() != pugi::node_element) {
        return false;
    }
    // Returns true for any element, whether or not the attribute was there.
    node.remove_attribute(Utf8(name).c_str());
    return true;
}

GbkText XmlDocument::GetUrl() const
{
    return m_dom ? m_dom->url : GbkText();
}

GbkText XmlDocument::GetAttributeValue(const GbkText& path, const GbkText& name) const
{
    const pugi::xml_node node = Find(path);
    // Any '@' in the name switches to lookup by position.
    if (name.find('@') == GbkText::npos) {
        return GbkTextFromUtf8(node.attribute(Utf8(name).c_str()).value());
    }
    // "@n": the n-th attribute, counted from 1.
    const int position = ToInt(std::string_view(name).substr(1));
    int at = 1;
    for (const auto& attribute : node.attributes()) {
        if (at++ == position) {
            return GbkTextFromUtf8(attribute.value());
        }
    }
    return {};
}

int XmlDocument::GetAttributes(const GbkText& path, TextArray* names, TextArray* values) const
{
    const pugi::xml_node node = Find(path);
    // Either array may be left out; each given array is cleared first, also when the path finds
    // nothing and the count is 0.
    if (names != nullptr) {
        names->clear();
    }
    if (values != nullptr) {
        values->clear();
    }
    int count = 0;
    for (const auto& attribute : node.attributes()) {
        ++count;
        if (names != nullptr) {
            names->push_back(GbkTextFromUtf8(attribute.name()));
        }
        if (values != nullptr) {
            values->push_back(GbkTextFromUtf8(attribute.value()));
        }
    }
    return count;
}

int XmlDocument::GetAttributeCount(const GbkText& path) const
{
    return GetAttributes(path);
}

GbkText XmlDocument::GetNodeValue(const GbkText& path) const
{
    return GbkTextFromUtf8(DomNodeValue(Find(path).first_child()));
}

int XmlDocument::GetChildNames(const GbkText& path, TextArray& names) const
{
    names.clear();
    // Every kind of child is listed, text and comments included, with the names DomNodeName gives
    // them.
    for (const auto& child : Find(path).children()) {
        names.push_back(GbkTextFromUtf8(DomNodeName(child)));
    }
    return static_cast<int>(names.size());
}

int XmlDocument::GetChildCount(const GbkText& path) const
{
    const auto children = Find(path).children();
    // Counts the same children that GetChildNames lists.
    return static_cast<int>(std::distance(children.begin(), children.end()));
}

GbkText XmlDocument::GetRootName() const
{
    // The name is empty when there is no document element.
    return m_dom ? GbkTextFromUtf8(m_dom->document.document_element().name()) : GbkText();
}

GbkText XmlDocument::GetParentName(const XmlNodeRef& node) const
{
    const pugi::xml_node found = node.Node();
    // A detached reference has no parent to name.
    if (!m_dom || !found || node.IsDetached()) {
        return {};
    }
    return GbkTextFromUtf8(DomNodeName(found.parent()));
}

XmlNodeRef XmlDocument::GetRootNode() const
{
    if (!m_dom || !m_dom->document.document_element()) {
        return {};
    }
    return XmlNodeRef(Owner(), m_dom->document.document_element(), false);
}

XmlNodeRef XmlDocument::GetParentNode(const GbkText& path) const
{
    // For the document element the parent is the document node, which is also returned as a
    // reference.
    const pugi::xml_node parent = Find(path).parent();
    return parent ? XmlNodeRef(Owner(), parent, false) : XmlNodeRef();
}

XmlNodeRef XmlDocument::FindNode(const GbkText& path) const
{
    const pugi::xml_node node = Find(path);
    return node ? XmlNodeRef(Owner(), node, false) : XmlNodeRef();
}

// Shallow: an element keeps its attributes and loses its children. The copy is placed
// nowhere.
XmlNodeRef XmlDocument::CloneNode(const XmlNodeRef& node) const
{
    const pugi::xml_node found = node.Node();
    if (!m_dom || !found) {
        return {};
    }
    auto holder = std::make_shared<pugi::xml_document>();
    if (found.type() == pugi::node_document) {
        // A document node clones as an empty document.
        return XmlNodeRef(holder, *holder, true);
    }
    // append_copy copies the whole subtree; removing the children then leaves the node with only
    // its attributes.
    pugi::xml_node copy = holder->append_copy(found);
    if (!copy) {
        return {};
    }
    copy.remove_children();
    return XmlNodeRef(holder, copy, true);
}

// A node of the same document moves into the place; one from elsewhere (a clone) is copied
// there. The replaced node comes back detached.
XmlNodeRef XmlDocument::ReplaceNode(const XmlNodeRef& node, const XmlNodeRef& newNode)
{
    const pugi::xml_node old = node.Node();
    const pugi::xml_node replacement = newNode.Node();
    if (!m_dom || !old || !replacement || node.IsDetached()) {
        return {};
    }
    pugi::xml_node parent = old.parent();
    // Nodes that share a root belong to the same document.
    const bool sameDocument = replacement.root() == old.root();
    // Refused: an old node without a parent, a whole document as the replacement, and a
    // replacement that is the old node or one of its ancestors, which cannot be moved into a place
    // inside itself.
    if (!parent || replacement.type() == pugi::node_document ||
        (sameDocument && IsSelfOrAncestor(replacement, old))) {
        return {};
    }
    auto holder = std::make_shared<pugi::xml_document>();
    // The old node is copied out before it is removed, so the returned reference outlives the
    // removal.
    const pugi::xml_node kept = holder->append_copy(old);
    if (!kept) {
        return {};
    }
    // Placed before the old node so that it takes the old node's position.
    const pugi::xml_node placed = sameDocument ? parent.insert_move_before(replacement, old)
                                               : parent.insert_copy_before(replacement, old);
    if (!placed) {
        return {};
    }
    parent.remove_child(old);
    return XmlNodeRef(holder, kept, true);
}

// The outcome of the last load, kept for whoever wants to report it.
XmlParseError XmlDocument::ReadParseError() const
{
    return m_dom ? m_dom->lastError : XmlParseError();
}

pugi::xml_node XmlDocument::Find(const GbkText& path) const
{
    if (!m_dom) {
        return {};
    }
    // Every path is evaluated with the document element as context; the leading "//" that
    // NormalisedPath adds searches the whole document.
    const pugi::xml_node root = m_dom->document.document_element();
    if (!root) {
        return {};
    }
    try {
        // select_node gives the first match in document order; later matches are never touched.
        return root.select_node(Utf8(NormalisedPath(path)).c_str()).node();
    } catch (const std::exception&) { // a path that is no XPath finds nothing
        return {};
    }
}

std::shared_ptr<pugi::xml_document> XmlDocument::Owner() const
{
    // An aliasing pointer: it points at the pugixml document but owns a share of the Dom, so node
    // references keep both alive after Clear or after this object is destroyed.
    return std::shared_ptr<pugi::xml_document>(m_dom, &m_dom->document);
}

} // namespace chenglan
