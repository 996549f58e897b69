/*
 * Builds the service's addresses by joining settings, session fields and passed-in values into URL
 * text. Login-stage addresses use the settings' login and QR hosts. Session addresses go through
 * OnWebHost, which puts the shared CGI path on the session's web host. SyncCheck uses the push
 * host, which is the settings' prefix placed before that web host.
 */
#include "robot/protocol/service_urls.h"

namespace chenglan::urls {

namespace {
// Every CGI endpoint sits under this path, whether on the login host, the web host or the push
// host.
const char* const kBase = "/cgi-bin/mmwebwx-bin/";

GbkText OnWebHost(const SessionFields& session, std::string_view endpoint)
{
    // The result is the scheme, the web host, kBase and the endpoint joined with no separator
    // added, so each endpoint text carries its own query start.
    return "https://" + session.WebHost + kBase + GbkText(endpoint);
}
} // namespace

GbkText JsLogin(const Settings& settings, const GbkText& webHost, const GbkText& timestamp)
{
    // redirect_uri is not escaped: fun, lang and _ become keys of this query itself.
    return "https://" + settings.loginHost + "/jslogin?appid=" + settings.appId +
           "&redirect_uri=https://" + webHost + kBase +
           "webwxnewloginpage&fun=new&lang=zh_CN&_=" + timestamp;
}

GbkText QrImage(const Settings& settings, const GbkText& uuid)
{
    return "https://" + settings.qrHost + "/qrcode/" + uuid;
}

GbkText LoginPoll(const Settings& settings, const GbkText& uuid, const GbkText& timestamp)
{
    return "https://" + settings.loginHost + kBase + "login?loginicon=true&uuid=" + uuid +
           "&tip=0&r=120752632&_=" + timestamp;
}

GbkText LoginPage(const GbkText& redirect)
{
    // The keys are appended with "&", so the redirect is expected to carry its own query already.
    return redirect + "&fun=new&version=v2&lang=zh_CN";
}

GbkText WebInit(const SessionFields& session, const GbkText& random8)
{
    return OnWebHost(session, "webwxinit?r=") + random8 +
           "&lang=zh_CN&pass_ticket=" + session.PassTicket;
}

GbkText GetContact(const SessionFields& session, const GbkText& timestamp)
{
    return OnWebHost(session, "webwxgetcontact?lang=zh_CN&pass_ticket=") + session.PassTicket +
           "&r=" + timestamp + "&seq=0&skey=" + session.Skey;
}

GbkText PushHost(const Settings& settings, const SessionFields& session)
{
    // The prefix joins the web host directly with nothing between them, so a prefix "webpush."
    // with host H gives "webpush.H".
    return settings.pushPrefix + session.WebHost;
}

GbkText SyncCheck(const Settings& settings, const SessionFields& session, const GbkText& r,
                  const GbkText& timestamp)
{
    return "https://" + PushHost(settings, session) + kBase + "synccheck?r=" + r +
           "&skey=" + session.Skey + "&sid=" + session.Sid + "&uin=" + session.Uin +
           "&deviceid=" + session.DeviceID + "&synckey=" + session.SyncKeyString +
           "&_=" + timestamp;
}

GbkText WebSync(const SessionFields& session)
{
    return OnWebHost(session, "webwxsync?sid=") + session.Sid + "&skey=" + session.Skey +
           "&lang=zh_CN&pass_ticket=" + session.PassTicket;
}

GbkText SendMessage(const SessionFields& session)
{
    return OnWebHost(session, "webwxsendmsg?lang=zh_CN&pass_ticket=") + session.PassTicket;
}

GbkText Logout(const SessionFields& session)
{
    return OnWebHost(session, "webwxlogout?redirect=1&type=0&skey=") + session.Skey;
}

GbkText LogoutBody(const SessionFields& session)
{
    // This is a form body, not JSON: sid and uin as key=value pairs.
    return "sid=" + session.Sid + "&uin=" + session.Uin;
}

GbkText StartPage(const SessionFields& session)
{
    // This address uses plain http, while the other addresses here that set a scheme use https.
    return "http://" + session.WebHost + "/?&lang=zh_CN";
}

} // namespace chenglan::urls
