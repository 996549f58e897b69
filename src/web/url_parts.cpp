#include "web/url_parts.h"

#include "text/text_helpers.h"

namespace chenglan {
namespace {

// Where the host (and port) ends: a query or fragment ends it as a path does, as browsers read
// "http://h?x=1" and "http://h#x".
constexpr std::string_view kAfterHost = "/?#";

GbkText CutAtHostEnd(const GbkText& h)
{
    return h.substr(0, h.find_first_of(kAfterHost));
}

GbkText HostByLabels(GbkText h, bool stripSubdomains)
{
    if (TextRight(h, 1) != "/") {
        h += "/";
    }
    if (TextLeft(h, 8) == "https://") {
        h = TextBetween(h, "https://", "/");
    } else {
        if (FindInText(h, "http://") == -1) {
            h = "http://" + h;
        }
        h = TextBetween(h, "http://", "/");
    }
    h = CutAtHostEnd(h);
    if (stripSubdomains) {
        TextArray labels = SplitText(h, ".");
        if (labels.size() >= 2) {
            h = labels[labels.size() - 2] + "." + labels.back();
        }
    }
    return h;
}

// The last "." lying before position `before`, or -1 (and -1 stays -1).
int DotBefore(const GbkText& h, int before)
{
    return before == -1 ? -1 : FindLastInText(h, ".", before);
}

GbkText HostByDots(GbkText h, bool stripSubdomains, int dotCount)
{
    h = ReplaceInText(h, "http://", "", true);
    h = ReplaceInText(h, "https://", "", true);
    h = CutAtHostEnd(h);
    const int length = TextLength(h);
    int p = length;
    // Once no dot is left, p stays -1: stop counting there rather than loop dotCount times.
    for (int i = 0; i < dotCount && p != -1; ++i) {
        p = DotBefore(h, p);
    }
    const int q = DotBefore(h, p);
    if (stripSubdomains) {
        return TextRight(h, length - q);
    }
    if (q != -1) {
        int r = DotBefore(h, q);
        if (r != -1) {
            h = TextRight(h, length - r);
        }
    }
    return h;
}

} // namespace

GbkText UrlGetHost(std::string_view url, bool stripSubdomains, bool keepPort,
                   std::optional<int> dotCount)
{
    GbkText h = ToLowerCase(url);
    h = dotCount ? HostByDots(h, stripSubdomains, *dotCount) : HostByLabels(h, stripSubdomains);
    if (!keepPort) {
        int colon = FindInText(h, ":");
        if (colon != -1) {
            h = TextLeft(h, colon - 1);
        }
    }
    return h;
}

int UrlGetPort(std::string_view url)
{
    GbkText hostAndPort = UrlGetHost(url, false, true);
    if (FindInText(hostAndPort, ":") != -1) {
        return ToInt(TextAfterLastDelimiter(hostAndPort, ":"));
    }
    return ToLowerCase(TextLeft(url, 5)) == "https" ? 443 : 80;
}

GbkText UrlGetPath(std::string_view url)
{
    GbkText host = UrlGetHost(url);
    int at = FindInText(url, host, 1, true);
    const std::size_t end = url.find_first_of(kAfterHost, at == -1 ? 0 : at - 1);
    if (end == std::string_view::npos) {
        return "/";
    }
    // A query or fragment right after the host asks for the path "/".
    GbkText path(url.substr(end));
    return url[end] == '/' ? path : "/" + path;
}

} // namespace chenglan
