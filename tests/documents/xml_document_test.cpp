/*
 * Tests XmlDocument, a DOM wrapper that takes GBK text: loading through LoadXml and LoadFile,
 * finding nodes by path, reading and changing attributes and children, saving through 导出到文件 with
 * an optional message-box sink, node references that outlive their source, and COM start and stop
 * counting. The helpers G and Loaded let every test write its literals in UTF-8 while the document
 * only ever sees GBK. Most tests are tables walked under SCOPED_TRACE, so a failing row names
 * itself. The lifecycle tests expect ComInitializeDepth to rise by one for each live document or
 * copy and to fall by one when it is released.
 */
#include "documents/xml_document.h"
#include "platform/com/com.h"
#include "tests/support/temp_directory.h"
#include "text/encoding.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace chenglan;

namespace {

// The source literals are UTF-8, so any literal holding Chinese has to pass through here before it
// is loaded or compared. ASCII-only literals are compared bare because their bytes are the same in
// both encodings.
GbkText G(const std::string& utf8)
{
    return Utf8ToGbk(utf8);
}

// EXPECT_TRUE is used instead of ASSERT_TRUE because gtest allows ASSERT only in functions that
// return void. A failed load is recorded with its text, and the document is still returned so the
// caller can go on.
XmlDocument Loaded(const std::string& utf8)
{
    XmlDocument document;
    EXPECT_TRUE(document.LoadXml(G(utf8))) << utf8;
    return document;
}

// skey occurs twice, at the top and under deep/x/y, so a bare name can be checked to find the
// first one in document order while y/skey reaches the nested one. The elements mixed, first, cd
// and 名字 cover mixed content, an element child before text, CDATA and a non-ASCII name.
const char* const kPage =
    "<error><ret>0</ret><message></message><skey>@crypt_abc</skey><wxsid>sid123</wxsid>"
    "<wxuin>1234567</wxuin><pass_ticket>pt%2Bx</pass_ticket><a><b>ab</b></a>"
    "<deep><x><y><skey>second</skey></y></x></deep><mixed>lead<b>inner</b>tail</mixed>"
    "<first><child/>text</first><cd><![CDATA[<raw> & data]]></cd><名字>中文值</名字></error>";

TEST(XmlDocumentPaths, NodeValueByPath)
{
    const XmlDocument document = Loaded(kPage);
    struct Row
    {
        const char* path;
        bool found;
        std::string value;
    };
    // A bare name or a leading // searches at any depth, and one trailing slash is ignored, while
    // a double trailing slash or a single leading slash finds nothing. The value is the first
    // child's text only: mixed gives lead, while first and error give empty because their first
    // child is an element. Broken or non-node expressions such as ret[ and count(//b) count as not
    // found rather than failing.
    const std::vector<Row> rows = {
        {"skey", true, "@crypt_abc"},
        {"//skey", true, "@crypt_abc"},
        {"y/skey", true, "second"},
        {"deep//skey", true, "second"},
        {"a/b", true, "ab"},
        {"a/b/", true, "ab"},
        {"//a/b/", true, "ab"},
        {"a/b//", false, ""},
        {"", false, ""},
        {"/", false, ""},
        {"/a", false, ""},
        {"nothing", false, ""},
        {"message", true, ""},
        {"first", true, ""},
        {"mixed", true, "lead"},
        {"cd", true, "<raw> & data"},
        {"名字", true, "中文值"},
        {"error", true, ""},
        {"ret[", false, ""},
        {"count(//b)", false, ""},
        {"skey[2]", false, ""},
        {"y/skey[1]", true, "second"},
        {"wxuin", true, "1234567"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        // The value and the FindNode result are both checked, so the message row, found but empty,
        // stays distinct from a missing element.
        EXPECT_EQ(document.GetNodeValue(G(row.path)), G(row.value));
        EXPECT_EQ(document.FindNode(G(row.path)).IsEmpty(), !row.found);
    }
}

// The search also covers the document element itself, not only its descendants.
TEST(XmlDocumentPaths, DocumentElementIsFoundToo)
{
    const XmlDocument document = Loaded("<skey>only</skey>");
    EXPECT_EQ(document.GetNodeValue("skey"), "only");
    EXPECT_EQ(document.FindNode("skey").NodeName(), "skey");
}

// This holds even for "" and the wildcard: a document that has never been loaded answers every
// path with an empty node and an empty value.
TEST(XmlDocumentPaths, NothingLoadedFindsNothing)
{
    const XmlDocument document;
    for (const char* path : {"skey", "//a", "", "*"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(document.FindNode(path).IsEmpty());
        EXPECT_EQ(document.GetNodeValue(path), "");
    }
}

struct LoginRow
{
    const char* name;
    std::string page;
    // The order matters: entry i is compared with the i-th GetNodeValue call in the loop below.
    std::vector<std::string> values; // skey, wxsid, wxuin, pass_ticket
};

TEST(XmlDocumentLogin, FourValuesOfTheRedirectPage)
{
    // Each row holds the four values wherever they sit. The XML declaration with CRLF breaks,
    // elements scattered through an html tree, and the five entity forms, where &#49; reads as 1,
    // must all read the same way. The last three rows give four empty strings: the elements are
    // absent, the text is unclosed, or the text is empty.
    const std::vector<LoginRow> rows = {
        {"flat",
         "<error><ret>0</ret><message></message><skey>@crypt_1f</skey><wxsid>Ab/Cd</wxsid>"
         "<wxuin>2147483647</wxuin><pass_ticket>x%2By%3D</pass_ticket>"
         "<isgrayscale>1</isgrayscale></error>",
         {"@crypt_1f", "Ab/Cd", "2147483647", "x%2By%3D"}},
        {"declaration and line breaks",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<error>\r\n <ret>0</ret>\r\n"
         " <skey>k</skey>\r\n <wxsid>s</wxsid>\r\n <wxuin>u</wxuin>\r\n"
         " <pass_ticket>p</pass_ticket>\r\n</error>\r\n",
         {"k", "s", "u", "p"}},
        {"any depth",
         "<html><body><div><error><skey>k</skey></error></div><x><wxsid>s</wxsid>"
         "</x><wxuin>u</wxuin><deep><er><pass_ticket>p</pass_ticket></er></deep>"
         "</body></html>",
         {"k", "s", "u", "p"}},
        {"entities",
         "<error><skey>a&amp;b</skey><wxsid>&lt;s&gt;</wxsid><wxuin>&#49;</wxuin>"
         "<pass_ticket>&quot;p&apos;</pass_ticket></error>",
         {"a&b", "<s>", "1", "\"p'"}},
        {"refused login",
         "<error><ret>1203</ret><message>refused</message></error>",
         {"", "", "", ""}},
        {"not XML", "<html><body>oops", {"", "", "", ""}},
        {"empty answer", "", {"", "", "", ""}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        XmlDocument document;
        // The result is ignored because pages that fail to load must still answer every lookup
        // with an empty string.
        document.LoadXml(G(row.page));
        const std::vector<GbkText> read = {
            document.GetNodeValue("skey"), document.GetNodeValue("wxsid"),
            document.GetNodeValue("wxuin"), document.GetNodeValue("pass_ticket")};
        // This guards the index loop below, so a wrong row length stops the row instead of reading
        // out of range.
        ASSERT_EQ(read.size(), row.values.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i], row.values[i]) << i;
        }
    }
}

TEST(XmlDocumentLoad, TextsThatAreNotWellFormed)
{
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"empty", ""},
        {"plain text", "plain"},
        {"unclosed", "<a>"},
        {"crossed", "<a><b></a></b>"},
        {"wrong end", "<a></b>"},
        {"two document elements", "<a/><b/>"},
        {"text before the element", "text<a/>"},
        {"unquoted attribute", "<a x=1/>"},
        {"only a declaration", "<?xml version=\"1.0\"?>"},
    };
    for (const auto& [name, text] : rows) {
        SCOPED_TRACE(name);
        // Each row first loads a document, so a failed LoadXml is shown to drop the earlier
        // content rather than keep it. A nonzero code and a non-empty reason are both expected.
        XmlDocument document = Loaded("<skey>old</skey>");
        EXPECT_FALSE(document.LoadXml(G(text)));
        EXPECT_EQ(document.GetNodeValue("skey"), "");
        EXPECT_EQ(document.GetRootName(), "");
        EXPECT_NE(document.ReadParseError().code, 0);
        EXPECT_FALSE(document.ReadParseError().reason.empty());
    }
    // The check for a zero code runs on a fresh document after a successful load.
    XmlDocument document;
    EXPECT_TRUE(document.LoadXml("<a/>"));
    EXPECT_EQ(document.ReadParseError().code, 0);
}

TEST(XmlDocumentLoad, MangledTextsAreReadSafely)
{
    const std::string seed = G(kPage);
    std::mt19937 random(6789);
    for (int round = 0; round < 3000; ++round) {
        // random() % (size + 1) gives a length from 0 to the full size inclusive, so both the
        // empty text and the whole seed can occur. For a 300-byte seed, lengths run from 0 to 300.
        std::string text = seed.substr(0, random() % (seed.size() + 1));
        // This makes 0 to 3 changes of one random byte each, and stops early once the text is
        // empty, because the index modulo text.size() needs at least one byte.
        for (int change = random() % 4; change > 0 && !text.empty(); --change) {
            text[random() % text.size()] = static_cast<char>(random() % 256);
        }
        SCOPED_TRACE(round);
        XmlDocument document;
        if (document.LoadXml(text)) {
            XmlDocument reread;
            // Serialising once must reach a fixed point: text written by GetXml has to load again
            // and serialise to the same bytes.
            EXPECT_TRUE(reread.LoadXml(document.GetXml()));
            EXPECT_EQ(reread.GetXml(), document.GetXml());
        }
        // The results are thrown away. These lookups run on loaded and failed documents alike and
        // only have to return.
        document.GetNodeValue("skey");
        document.GetNodeValue("y/skey");
    }
}

TEST(XmlDocumentLoad, ChineseAndEmojiRoundTrip)
{
    // The emoji and the character outside the Basic Multilingual Plane are compared after the same
    // G conversion. The node value, the attribute, GetText and GetXml must all give those bytes
    // back unchanged.
    const XmlDocument document = Loaded("<r k=\"属性😀\">值😀𠀀</r>");
    EXPECT_EQ(document.GetNodeValue("r"), G("值😀𠀀"));
    EXPECT_EQ(document.GetAttributeValue("r", "k"), G("属性😀"));
    EXPECT_EQ(document.GetText(), G("值😀𠀀"));
    EXPECT_NE(document.GetXml().find(G("值😀𠀀")), GbkText::npos);
}

TEST(XmlDocumentLoad, TextContentOfTheWholeDocument)
{
    // GetText joins text and CDATA from every depth in document order and leaves out the comment,
    // so x is not in abcde.
    const XmlDocument document = Loaded("<r>a<b>b<c>c</c></b><![CDATA[d]]><!--x-->e</r>");
    EXPECT_EQ(document.GetText(), "abcde");
}

TEST(XmlDocumentCreate, Template)
{
    // A valid name, ASCII or Chinese, yields a root with that name and no children. An empty name
    // or one with a space returns false and leaves the root name empty.
    const std::vector<std::tuple<const char*, std::string, bool>> rows = {
        {"plain name", "r", true},
        {"Chinese name", "根", true},
        {"other Chinese name", "数据", true},
        {"empty name", "", false},
        {"name with a space", "a b", false},
    };
    for (const auto& [name, root, result] : rows) {
        SCOPED_TRACE(name);
        XmlDocument document;
        EXPECT_EQ(document.CreateNew(G(root)), result);
        EXPECT_EQ(document.GetRootName(), result ? G(root) : GbkText());
        if (result) {
            EXPECT_EQ(document.GetChildCount(G(root)), 0);
            // rfind starting at position 0 can only match at the start, so this is a starts-with
            // test on the gbk declaration.
            EXPECT_EQ(document.GetXml().rfind("<?xml version=\"1.0\" encoding=\"gbk\"", 0), 0u);
        }
    }
}

// This sink stores each text and title pair instead of showing it, so the tests can count boxes
// and read their wording.
class RecordingMessageBox : public MessageBoxSink
{
public:
    void ShowMessageBox(const GbkText& text, const GbkText& title) override
    {
        shown.emplace_back(text, title);
    }
    std::vector<std::pair<GbkText, GbkText>> shown;
};

class XmlDocumentSave : public ::testing::Test
{
protected:
    // m_dir is new for each test, so files from one test never reach another, and the
    // empty-directory check in WithoutAPathShowsTheBoxOnce is meaningful.
    std::string PathOf(const std::string& name) const { return (m_dir.Path() / name).string(); }

    // The file is read in binary with no conversion, so the encoding checks see the exact bytes
    // written.
    static std::string Bytes(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    TempDirectory m_dir;
};

TEST_F(XmlDocumentSave, WithAPathWritesTheDeclaredEncoding)
{
    // CreateNew writes a gbk declaration, as the Template test shows, so the save is expected to
    // write GBK bytes. LoadFile must convert them back to the same value and record the path for
    // GetUrl.
    XmlDocument document;
    ASSERT_TRUE(document.CreateNew(G("根")));
    ASSERT_TRUE(document.AddChild(G("根"), G("名"), G("值😀")));
    const std::string path = PathOf("gbk.xml");
    EXPECT_TRUE(document.导出到文件(path));
    const std::string bytes = Bytes(path);
    EXPECT_NE(bytes.find(G("<名>值😀</名>")), std::string::npos);
    EXPECT_EQ(bytes.find("值"), std::string::npos); // no UTF-8 inside

    XmlDocument reread;
    EXPECT_TRUE(reread.LoadFile(path));
    EXPECT_EQ(reread.GetNodeValue(G("名")), G("值😀"));
    EXPECT_EQ(reread.GetUrl(), path);
}

TEST_F(XmlDocumentSave, WithoutADeclarationWritesUtf8)
{
    // The loaded text has no declaration, so the file is expected in UTF-8: the raw UTF-8 bytes
    // appear, and LoadFile still returns GBK.
    XmlDocument document = Loaded("<a>值</a>");
    const std::string path = PathOf("utf8.xml");
    EXPECT_TRUE(document.导出到文件(path));
    EXPECT_NE(Bytes(path).find("<a>值</a>"), std::string::npos);
    XmlDocument reread;
    EXPECT_TRUE(reread.LoadFile(path));
    EXPECT_EQ(reread.GetNodeValue("a"), G("值"));
}

TEST_F(XmlDocumentSave, WithoutAPathShowsTheBoxOnce)
{
    auto box = std::make_shared<RecordingMessageBox>();
    XmlDocument document(box);
    ASSERT_TRUE(document.CreateNew("r"));
    // There is no path argument and no load location, so the call fails, shows one box with the
    // exact text and title checked below, and writes no file.
    EXPECT_FALSE(document.导出到文件());
    ASSERT_EQ(box->shown.size(), 1u);
    EXPECT_EQ(box->shown[0].first, G("导出到文件() 命令需要提供在保存的文件位置"));
    EXPECT_EQ(box->shown[0].second, G("信息："));
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.Path()));

    XmlDocument silent;
    silent.CreateNew("r");
    EXPECT_FALSE(silent.导出到文件()); // no box given: nothing shown, nothing saved
}

TEST_F(XmlDocumentSave, WithoutAPathSavesToWhereItWasLoaded)
{
    const std::string path = PathOf("loaded.xml");
    {
        XmlDocument document = Loaded("<r><v>1</v></r>");
        // The inner scope ends this document before the file is loaded again by a second one.
        ASSERT_TRUE(document.导出到文件(path));
    }
    auto box = std::make_shared<RecordingMessageBox>();
    XmlDocument document(box);
    ASSERT_TRUE(document.LoadFile(path));
    ASSERT_TRUE(document.SetNodeValue("v", "2"));
    // After LoadFile, saving without a path goes back to the loaded file and shows no box.
    EXPECT_TRUE(document.导出到文件());
    EXPECT_TRUE(box->shown.empty());
    XmlDocument reread;
    ASSERT_TRUE(reread.LoadFile(path));
    EXPECT_EQ(reread.GetNodeValue("v"), "2");
}

TEST_F(XmlDocumentSave, FailuresGiveFalse)
{
    XmlDocument document = Loaded("<r/>");
    // A path whose directory does not exist makes the save fail.
    EXPECT_FALSE(document.导出到文件(PathOf("missing/dir/x.xml")));
    auto box = std::make_shared<RecordingMessageBox>();
    // A sink attached after construction counts the same as one passed to the constructor.
    document.SetMessageBoxSink(box);
    document.Clear();
    EXPECT_FALSE(document.导出到文件(PathOf("cleared.xml")));
    EXPECT_FALSE(std::filesystem::exists(PathOf("cleared.xml")));
    // Across the two failing saves after Clear, exactly one box is expected in total.
    EXPECT_FALSE(document.导出到文件());
    EXPECT_EQ(box->shown.size(), 1u);
}

TEST_F(XmlDocumentSave, LoadFileFailures)
{
    XmlDocument document = Loaded("<r/>");
    // A failed LoadFile also clears the previous root and URL, in the same way a failed LoadXml
    // does.
    EXPECT_FALSE(document.LoadFile(PathOf("absent.xml")));
    EXPECT_EQ(document.GetRootName(), "");
    EXPECT_EQ(document.GetUrl(), "");
    EXPECT_FALSE(document.LoadFile());
    // This http address is expected to fail to load, the same as a local path.
    EXPECT_FALSE(document.LoadFile("http://127.0.0.1:1/page.xml"));
    // The temporary stream is flushed and closed at the end of this statement, before the next
    // line reads the file.
    std::ofstream(PathOf("bad.xml")) << "<r>";
    EXPECT_FALSE(document.LoadFile(PathOf("bad.xml")));
}

// e has three attributes in the order a, b, 名; f has none; t has text but no attributes.
const char* const kAttributes = "<r><e a=\"1\" b=\"2\" 名=\"值\"/><f/><t>old</t></r>";

TEST(XmlDocumentAttributes, ValueByNameOrPosition)
{
    const XmlDocument document = Loaded(kAttributes);
    // "@n" picks an attribute by 1-based position: @0, @4, @-1 and a bare @ give empty. x@1 is
    // taken as a plain name. A full-width digit two after @ is expected to pick the second
    // attribute.
    const std::vector<std::tuple<const char*, const char*, std::string>> rows = {
        {"e", "a", "1"},   {"e", "@1", "1"},  {"e", "@2", "2"},  {"e", "@3", "值"},
        {"e", "@0", ""},   {"e", "@", ""},    {"e", "@4", ""},   {"e", "@-1", ""},
        {"e", "x@1", ""},  {"e", "名", "值"}, {"e", "none", ""}, {"f", "@1", ""},
        {"none", "a", ""}, {"t", "a", ""},    {"e", "@２", "2"},
    };
    for (const auto& [path, name, expected] : rows) {
        SCOPED_TRACE(std::string(path) + " " + name);
        EXPECT_EQ(document.GetAttributeValue(G(path), G(name)), G(expected));
    }
}

TEST(XmlDocumentAttributes, ListsAndCounts)
{
    const XmlDocument document = Loaded(kAttributes);
    TextArray names = {"stale"};
    TextArray values;
    // Both arrays are replaced, not appended to, so "stale" is gone. Filling them follows
    // attribute order, and the return value is the count.
    EXPECT_EQ(document.GetAttributes("e", &names, &values), 3);
    ASSERT_EQ(names.size(), 3u);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(names[0], "a");
    EXPECT_EQ(names[2], G("名"));
    EXPECT_EQ(values[1], "2");
    EXPECT_EQ(values[2], G("值"));
    EXPECT_EQ(document.GetAttributes("e"), 3);
    // For a missing node the count is 0 and both arrays are emptied.
    EXPECT_EQ(document.GetAttributes("none", &names, &values), 0);
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(document.GetAttributeCount("e"), 3);
    EXPECT_EQ(document.GetAttributeCount("f"), 0);
    EXPECT_EQ(document.GetAttributeCount("none"), 0);
}

TEST(XmlDocumentAttributes, Changes)
{
    struct Row
    {
        const char* name;
        std::function<bool(XmlDocument&)> change;
        bool result;
        std::string attributes; // name=value pairs of e after the change
    };
    // Return values and effects differ by method. Adding an existing name replaces its value but
    // returns false. SetAttributeText changes only names that already exist. Removing an absent
    // name succeeds, but removing from a missing node fails. A rename keeps the attribute's
    // position. Renaming onto an existing name drops that other attribute. Renaming a missing name
    // adds the new name empty and returns false.
    const std::vector<Row> rows = {
        {"add new", [](auto& d) { return d.AddAttribute("e", "k", "v"); }, true,
         "a=1 b=2 名=值 k=v"},
        {"add existing replaces", [](auto& d) { return d.AddAttribute("e", "a", "9"); }, false,
         "a=9 b=2 名=值"},
        {"add without value", [](auto& d) { return d.AddAttribute("e", "k"); }, true,
         "a=1 b=2 名=值 k="},
        {"add to a missing node", [](auto& d) { return d.AddAttribute("none", "k", "v"); }, false,
         "a=1 b=2 名=值"},
        {"add a bad name", [](auto& d) { return d.AddAttribute("e", "1k", "v"); }, false,
         "a=1 b=2 名=值"},
        {"set existing", [](auto& d) { return d.SetAttributeText("e", "b", "x"); }, true,
         "a=1 b=x 名=值"},
        {"set missing creates none", [](auto& d) { return d.SetAttributeText("e", "k", "x"); },
         false, "a=1 b=2 名=值"},
        {"remove", [](auto& d) { return d.RemoveAttribute("e", "a"); }, true, "b=2 名=值"},
        {"remove absent", [](auto& d) { return d.RemoveAttribute("e", "k"); }, true,
         "a=1 b=2 名=值"},
        {"remove on a missing node", [](auto& d) { return d.RemoveAttribute("none", "a"); }, false,
         "a=1 b=2 名=值"},
        {"rename in place", [](auto& d) { return d.RenameAttribute("e", "a", "c"); }, true,
         "c=1 b=2 名=值"},
        {"rename onto an existing name", [](auto& d) { return d.RenameAttribute("e", "a", "b"); },
         true, "b=1 名=值"},
        {"rename a missing one sets the new one empty",
         [](auto& d) { return d.RenameAttribute("e", "k", "d"); }, false, "a=1 b=2 名=值 d="},
        {"rename to a bad name", [](auto& d) { return d.RenameAttribute("e", "a", ""); }, false,
         "a=1 b=2 名=值"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a fresh load, so no change carries into the next row.
        XmlDocument document = Loaded(kAttributes);
        EXPECT_EQ(row.change(document), row.result);
        TextArray names;
        TextArray values;
        const int count = document.GetAttributes("e", &names, &values);
        ASSERT_EQ(names.size(), static_cast<std::size_t>(count));
        ASSERT_EQ(values.size(), static_cast<std::size_t>(count));
        GbkText pairs;
        for (int i = 0; i < count; ++i) {
            pairs += (i > 0 ? " " : "") + names[i] + "=" + values[i];
        }
        // The expected pairs go through G because they contain 名 and 值.
        EXPECT_EQ(pairs, G(row.attributes));
    }
}

TEST(XmlDocumentNodes, ValuesAndChildren)
{
    XmlDocument document = Loaded("<r><e/><t>old</t><m>lead<b>in</b><!--c-->tail</m></r>");
    // SetNodeValue is expected to fail on an empty element, on one whose first child is an element
    // (r), and on a missing path. It succeeds where a text child leads.
    EXPECT_FALSE(document.SetNodeValue("e", "x"));
    EXPECT_EQ(document.GetChildCount("e"), 0);
    EXPECT_EQ(document.GetNodeValue("e"), "");
    EXPECT_TRUE(document.SetNodeValue("t", "new"));
    EXPECT_EQ(document.GetNodeValue("t"), "new");
    EXPECT_FALSE(document.SetNodeValue("r", "x"));
    EXPECT_FALSE(document.SetNodeValue("none", "x"));

    TextArray names = {"stale"};
    // Every child node counts, text and comments included, listed by DOM node names. lead, b, the
    // comment and tail make 4.
    EXPECT_EQ(document.GetChildNames("m", names), 4);
    const std::vector<GbkText> expected = {"#text", "b", "#comment", "#text"};
    ASSERT_EQ(names.size(), expected.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i], expected[i]) << i;
    }
    EXPECT_EQ(document.GetChildCount("m"), 4);
    EXPECT_EQ(document.GetChildNames("none", names), 0);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(document.GetChildCount("none"), 0);
}

TEST(XmlDocumentNodes, AddAndRemoveChildren)
{
    XmlDocument document = Loaded("<r><p><n>old</n></p><p2/></r>");
    EXPECT_TRUE(document.AddChild("r", "c", "v"));
    EXPECT_EQ(document.GetNodeValue("c"), "v");
    EXPECT_TRUE(document.AddChild("r", "empty"));
    EXPECT_EQ(document.GetChildCount("empty"), 0);
    // The true argument puts the value in a CDATA section, which shows up as a #cdata-section
    // child holding the raw value.
    EXPECT_TRUE(document.AddChild("r", "cd", "<&>]]>", true));
    EXPECT_EQ(document.GetNodeValue("cd"), "<&>]]>");
    TextArray names;
    EXPECT_EQ(document.GetChildNames("cd", names), 1);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "#cdata-section");
    // Only the opening of the section is matched. How the ]]> in the value is written out is
    // checked by CdataEndMarkerSurvivesSaving.
    EXPECT_NE(document.GetXml().find("<cd><![CDATA[<&>"), GbkText::npos);

    // The section goes into the new element, not into an earlier element of that name.
    EXPECT_TRUE(document.AddChild("p2", "n", "new", true));
    EXPECT_EQ(document.GetNodeValue("p/n"), "old");
    EXPECT_EQ(document.GetNodeValue("p2/n"), "new");

    // A missing parent, a name with a space or an empty name makes AddChild return false.
    EXPECT_FALSE(document.AddChild("none", "c", "v"));
    EXPECT_FALSE(document.AddChild("r", "bad name", "v"));
    EXPECT_FALSE(document.AddChild("r", "", "v"));

    EXPECT_TRUE(document.RemoveNode("c"));
    EXPECT_TRUE(document.FindNode("c").IsEmpty());
    // RemoveNode removes the first match, so a second removal of c finds nothing and fails.
    EXPECT_FALSE(document.RemoveNode("c"));
    EXPECT_FALSE(document.RemoveNode("none"));
}

TEST(XmlDocumentNodes, CdataEndMarkerSurvivesSaving)
{
    XmlDocument document;
    ASSERT_TRUE(document.CreateNew("r"));
    // The value contains the CDATA end marker itself and must come back whole after GetXml and
    // LoadXml.
    ASSERT_TRUE(document.AddChild("r", "cd", "a]]>b<&>", true));
    XmlDocument reread;
    EXPECT_TRUE(reread.LoadXml(document.GetXml()));
    EXPECT_EQ(reread.GetText(), "a]]>b<&>");
}

TEST(XmlDocumentNodes, RenameKeepsAttributesAndFirstText)
{
    struct Row
    {
        const char* name;
        std::string xml;
        const char* path;
        std::string value; // of the renamed element
    };
    // The renamed element keeps its attributes in order. It keeps its text only when text is its
    // first child, and loses the child element either way. So the expected child count is 1 when a
    // value survives and 0 otherwise. A path with steps and a trailing slash also works.
    const std::vector<Row> rows = {
        {"text then child", "<r><old a=\"1\" b=\"2\">text<child/></old></r>", "old", "text"},
        {"child first", "<r><old a=\"1\" b=\"2\"><child/>text</old></r>", "old", ""},
        {"document element", "<old a=\"1\" b=\"2\">t</old>", "old", "t"},
        {"path with steps", "<r><x><old a=\"1\" b=\"2\">v</old></x></r>", "x/old/", "v"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        XmlDocument document = Loaded(row.xml);
        EXPECT_TRUE(document.RenameNode(row.path, "new"));
        EXPECT_TRUE(document.FindNode("old").IsEmpty());
        EXPECT_EQ(document.GetNodeValue("new"), row.value);
        EXPECT_EQ(document.GetChildCount("new"), row.value.empty() ? 0 : 1);
        TextArray names;
        TextArray values;
        ASSERT_EQ(document.GetAttributes("new", &names, &values), 2);
        EXPECT_EQ(names[0], "a");
        EXPECT_EQ(values[1], "2");
    }
}

TEST(XmlDocumentNodes, RenameGivesAttributesToTheRenamedElementOnly)
{
    XmlDocument document = Loaded("<r><a><c k=\"orig\"/></a><a><b k=\"mine\"/></a></r>");
    // After the rename two elements are named c. The positional paths a[1]/c and a[2]/c show that
    // each kept its own k.
    EXPECT_TRUE(document.RenameNode("a/b", "c"));
    EXPECT_EQ(document.GetAttributeValue("a[1]/c", "k"), "orig");
    EXPECT_EQ(document.GetAttributeValue("a[2]/c", "k"), "mine");
    EXPECT_FALSE(document.RenameNode("none", "c"));
    EXPECT_FALSE(document.RenameNode("a", "bad name"));
}

TEST(XmlDocumentNodes, References)
{
    XmlDocument document = Loaded("<r><a><b k=\"v\">x<i/></b></a><y>yy</y></r>");
    EXPECT_EQ(document.GetDomObject().NodeName(), "#document");
    EXPECT_EQ(document.GetRootNode().NodeName(), "r");
    EXPECT_EQ(document.GetParentName(document.FindNode("b")), "a");
    EXPECT_EQ(document.GetParentName(document.GetRootNode()), "#document");
    EXPECT_EQ(document.GetParentName(XmlNodeRef()), "");
    EXPECT_EQ(document.GetParentNode("b").NodeName(), "a");
    EXPECT_TRUE(document.GetParentNode("none").IsEmpty());

    // The clone is shallow and detached: it copies the attributes but not the children, and it has
    // no parent.
    const XmlNodeRef clone = document.CloneNode(document.FindNode("b"));
    EXPECT_EQ(clone.NodeName(), "b");
    EXPECT_EQ(clone.Xml(), "<b k=\"v\"/>");
    EXPECT_EQ(document.GetParentName(clone), "");
    EXPECT_TRUE(document.CloneNode(XmlNodeRef()).IsEmpty());
    EXPECT_EQ(document.GetChildCount("b"), 2); // the source keeps its children

    // ReplaceNode returns the node it displaced. That node still carries its name and XML, unlike
    // a reference to a node taken out by RemoveNode.
    const XmlNodeRef replaced = document.ReplaceNode(document.FindNode("y"), clone);
    EXPECT_EQ(replaced.NodeName(), "y");
    EXPECT_EQ(replaced.Xml(), "<y>yy</y>");
    EXPECT_TRUE(document.FindNode("y").IsEmpty());
    EXPECT_EQ(document.GetXml(), "<r><a><b k=\"v\">x<i/></b></a><b k=\"v\"/></r>");

    // A node of the same document moves; a node cannot take the place of its ancestor.
    EXPECT_TRUE(document.ReplaceNode(document.FindNode("a"), document.FindNode("i")).NodeName() ==
                "a");
    // i moved out of a, and a with its remaining contents was displaced.
    EXPECT_EQ(document.GetXml(), "<r><i/><b k=\"v\"/></r>");
    // A node cannot replace its own ancestor, here the root, and an empty reference cannot replace
    // anything. Both return an empty reference.
    EXPECT_TRUE(document.ReplaceNode(document.FindNode("i"), document.GetRootNode()).IsEmpty());
    EXPECT_TRUE(document.ReplaceNode(document.FindNode("i"), XmlNodeRef()).IsEmpty());
}

TEST(XmlDocumentNodes, ReferenceToARemovedNodeReadsAsNone)
{
    XmlDocument document = Loaded("<r><a>1</a></r>");
    const XmlNodeRef a = document.FindNode("a");
    ASSERT_FALSE(a.IsEmpty());
    EXPECT_TRUE(document.RemoveNode("a"));
    // IsEmpty also covers references to nodes removed from the document, not only null references.
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.NodeName(), "");
    EXPECT_EQ(document.GetParentName(a), "");
    EXPECT_TRUE(document.CloneNode(a).IsEmpty());
}

TEST(XmlDocumentNodes, ReferenceOutlivesItsDocument)
{
    XmlNodeRef b;
    {
        XmlDocument document = Loaded("<r><b>x</b></r>");
        b = document.FindNode("b");
    }
    // The reference alone keeps the node readable after its document has been destroyed.
    EXPECT_EQ(b.NodeName(), "b");
    EXPECT_EQ(b.Xml(), "<b>x</b>");
}

TEST(XmlDocumentLifecycle, ClearedDocumentGivesFailureResults)
{
    XmlDocument document = Loaded(kAttributes);
    const XmlNodeRef e = document.FindNode("e");
    document.Clear();
    // Unlike a failed load, Clear is final: even LoadXml and CreateNew fail afterwards. Every
    // query gives an empty or zero result, and the parse error code stays 0.
    EXPECT_FALSE(document.LoadXml("<a/>"));
    EXPECT_FALSE(document.CreateNew("a"));
    EXPECT_EQ(document.GetRootName(), "");
    EXPECT_EQ(document.GetXml(), "");
    EXPECT_EQ(document.GetText(), "");
    EXPECT_EQ(document.GetUrl(), "");
    EXPECT_EQ(document.GetNodeValue("t"), "");
    EXPECT_EQ(document.GetAttributeValue("e", "a"), "");
    EXPECT_EQ(document.GetAttributeCount("e"), 0);
    EXPECT_EQ(document.GetChildCount("r"), 0);
    EXPECT_TRUE(document.FindNode("e").IsEmpty());
    EXPECT_TRUE(document.GetRootNode().IsEmpty());
    EXPECT_TRUE(document.GetDomObject().IsEmpty());
    EXPECT_TRUE(document.CloneNode(e).IsEmpty());
    EXPECT_FALSE(document.AddChild("r", "c"));
    EXPECT_FALSE(document.AddAttribute("e", "k", "v"));
    EXPECT_FALSE(document.SetAttributeText("e", "a", "v"));
    EXPECT_FALSE(document.RemoveAttribute("e", "a"));
    EXPECT_FALSE(document.RenameNode("e", "x"));
    EXPECT_FALSE(document.RemoveNode("e"));
    EXPECT_EQ(document.ReadParseError().code, 0);
}

TEST(XmlDocumentLifecycle, ComStartedOnceAndStoppedOnce)
{
    const int before = ComInitializeDepth();
    {
        XmlDocument document;
        EXPECT_EQ(ComInitializeDepth(), before + 1);
        {
            // The copy adds its own COM start but shares one DOM with the original, so a load
            // through the copy is seen through document.
            XmlDocument copy = document.Copy();
            EXPECT_EQ(ComInitializeDepth(), before + 2);
            EXPECT_TRUE(copy.LoadXml("<shared>1</shared>"));
            EXPECT_EQ(document.GetNodeValue("shared"), "1"); // one DOM behind both
        }
        EXPECT_EQ(ComInitializeDepth(), before + 1);
        // Destroy releases once. A second Destroy and the later destructor do not release again,
        // and the document can no longer load.
        document.Destroy();
        EXPECT_EQ(ComInitializeDepth(), before);
        document.Destroy();
        EXPECT_EQ(ComInitializeDepth(), before);
        EXPECT_FALSE(document.LoadXml("<a/>"));
    }
    EXPECT_EQ(ComInitializeDepth(), before);
    {
        XmlDocument cleared;
        // Clear followed by Destroy leaves the count where it was before the document was made.
        cleared.Clear();
        cleared.Destroy();
        EXPECT_EQ(ComInitializeDepth(), before);
    }
    EXPECT_EQ(ComInitializeDepth(), before);
    {
        // In C++17 initialising from a prvalue makes only one object, so the count rises by one.
        XmlDocument moved = XmlDocument();
        EXPECT_EQ(ComInitializeDepth(), before + 1);
    }
    EXPECT_EQ(ComInitializeDepth(), before);
}

TEST(XmlDocumentLifecycle, EmptyOperationsChangeNothing)
{
    XmlDocument document = Loaded("<r>1</r>");
    // These operations accept a GbkText or an int and must leave the serialised XML unchanged.
    document.EmptyOperation();
    document.EmptyOperationWithArgument(GbkText("x"));
    document.EmptyOperationWithArgument(5);
    EXPECT_EQ(document.GetXml(), "<r>1</r>");
}

} // namespace
