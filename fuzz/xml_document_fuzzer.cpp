// XmlDocument::LoadXml of the login page, then GetNodeValue of what the login reads: a text
// that does not load reads empty everywhere, and the XML text that a loaded document writes
// loads again into a document that reads and writes the same.
#include "documents/xml_document.h"
#include "fuzz/fuzz_check.h"
#include "text/text_helpers.h"

#include <array>
#include <string_view>

namespace {

using chenglan::GbkText;
using chenglan::XmlDocument;

// The login page's elements, and path forms that the document also takes.
constexpr std::array<std::string_view, 10> kPaths{
    "skey", "wxsid", "wxuin", "pass_ticket", "ret", "error/skey", "//message", "", "/a", "skey/"};

// A text as XML reads it back from a written document: CR LF and a lone CR become LF.
GbkText LineEndsRead(const GbkText& text)
{
    return chenglan::ReplaceInText(chenglan::ReplaceInText(text, "\r\n", "\n", true), "\r", "\n",
                                   true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const GbkText page(chenglan::fuzz::AsText(data, size));
    XmlDocument document;
    const bool loaded = document.LoadXml(page);
    if (!loaded) {
        for (const std::string_view path : kPaths) {
            FUZZ_CHECK(document.GetNodeValue(GbkText(path)).empty());
        }
        FUZZ_CHECK(document.GetRootName().empty());
        return 0;
    }

    chenglan::TextArray children;
    const int count = document.GetChildNames(document.GetRootName(), children);
    FUZZ_CHECK(count >= 0 && children.size() == static_cast<std::size_t>(count));

    // A CR that a character reference put into a text is written as it is, and read back as a
    // line end; from then on the written text is stable.
    const GbkText written = document.GetXml();
    XmlDocument again;
    FUZZ_CHECK(again.LoadXml(written));
    FUZZ_CHECK(again.GetRootName() == document.GetRootName());
    for (const std::string_view path : kPaths) {
        FUZZ_CHECK(again.GetNodeValue(GbkText(path)) ==
                   LineEndsRead(document.GetNodeValue(GbkText(path))));
    }
    const GbkText writtenAgain = again.GetXml();
    XmlDocument third;
    FUZZ_CHECK(third.LoadXml(writtenAgain));
    FUZZ_CHECK(third.GetXml() == writtenAgain);
    for (std::size_t i = 0; i < children.size() && i < 8; ++i) {
        (void)document.GetNodeValue(children[i]);
        (void)document.GetAttributeCount(children[i]);
    }
    return 0;
}
