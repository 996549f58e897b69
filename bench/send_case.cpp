#include "bare_curl.h"
#include "bench_cases.h"
#include "bench_robot.h"
#include "figures.h"
#include "robot/controls.h"
#include "robot/protocol/request_bodies.h"
#include "robot/protocol/service_texts.h"
#include "robot/protocol/service_urls.h"
#include "robot/send.h"
#include "robot/worker_context.h"
#include "sim_process.h"
#include "text/encoding.h"
#include "web/http_request.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <curl/curl.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace chenglan::bench {

namespace {

// No emoji: a colour emoji costs Qt a PNG decode of its glyph on every log line, which would
// load the UI thread with the font engine's work rather than the robot's.
constexpr const char* kMessage = "性能测试：同一条消息发给一千个勾选的行。";
constexpr int kRounds = 5;

// One message through the robot's web layer, as the worker sends it with the session's jar.
HttpRequestParams SendRequest(const GbkText& url, const std::string& body, GbkText& jar)
{
    HttpRequestParams params;
    params.Url = url;
    params.Method = HttpMethodPost;
    params.Body = body;
    params.Cookies = &jar;
    return params;
}

// The request head the robot sends to `url` with `jar`, as header lines: taken from one
// request through the robot's own web layer, so that the floor moves the same bytes.
std::vector<std::string> RobotHeaderLines(const GbkText& url, const std::string& body, GbkText jar)
{
    GbkText headers;
    HttpRequestParams params = SendRequest(url, body, jar);
    params.Headers = &headers;
    HttpRequest(params);
    std::vector<std::string> lines;
    std::stringstream block(headers);
    for (std::string line; std::getline(block, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

// The floor: the same POSTs (the same head, the same bodies, made beforehand) to the same
// endpoint on one kept-alive libcurl connection. Gives the number of answers with Ret 0.
int BareLoop(const std::string& url, const std::vector<std::string>& bodies,
             const std::vector<std::string>& headerLines, const std::string& agent)
{
    BareCurl curl;
    CurlList headers;
    for (const std::string& line : headerLines) {
        headers.reset(curl_slist_append(headers.release(), line.c_str()));
    }
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, agent.c_str());
    int sent = 0;
    std::string answer;
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
    for (const std::string& body : bodies) {
        answer.clear();
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        if (curl_easy_perform(handle) == CURLE_OK &&
            answer.find("\"Ret\":0") != std::string::npos) {
            ++sent;
        }
    }
    return sent;
}

// The robot's web layer alone: the same POSTs through HttpRequest with the session's jar.
int WebLayerLoop(const GbkText& url, const std::vector<std::string>& bodies, GbkText jar)
{
    int sent = 0;
    for (const std::string& body : bodies) {
        GbkText returned;
        HttpRequestParams params = SendRequest(url, body, jar);
        params.ReturnedCookies = &returned;
        Bytes answer = HttpRequest(params);
        sent += TextFromBytes(answer).find("\"Ret\":0") != std::string::npos;
    }
    return sent;
}

} // namespace

int RunSendCase(int rows)
{
    nlohmann::json scenario{{"contact_count", rows}, {"group_count", 0}, {"poll_hold_ms", 500}};
    // The moment the simulator has answered the robot's last message, for telling the worker's
    // part from the UI thread's.
    std::atomic<int> answered{0};
    std::atomic<std::int64_t> lastAnsweredAt{0};
    SimProcess sim(scenario.dump(), [&](const std::string& line) {
        if (line.find("/webwxsendmsg?") != std::string::npos && ++answered == rows) {
            lastAnsweredAt = BenchClock::now().time_since_epoch().count();
        }
    });
    BenchRobot bench;
    if (!bench.LogIn(std::chrono::seconds(60)) || bench.RowCount() != rows) {
        std::fprintf(stderr, "the send case found %d rows, not %d\n", bench.RowCount(), rows);
        return 1;
    }
    gui::Runtime& gui = bench.Gui();
    for (int row = 0; row < rows; ++row) {
        gui.ListViewSetStateImage(controls::kContactList, row, gui::kRowChecked);
    }
    gui.SetContent(controls::kSendBox, Utf8ToGbk(kMessage));

    // Each way is timed kRounds times, in turn; the best of each and the ratio of each round are
    // kept: the machine may be busy with other work, and that should not decide the ratio.
    const GbkText& succeeded = texts::SendSucceeded();
    const int last = rows - 1;
    double robotMs = 1e300;
    double lastAnswerMs = 0;
    int robotSent = 0;
    double roundMs = 0; // the robot's time in the round under way
    auto pressSend = [&] {
        for (int row = 0; row < rows; ++row) {
            gui.ListViewSetItemText(controls::kContactList, row, controls::kColumnStatus, {});
        }
        answered = 0;
        auto start = BenchClock::now();
        bench.Click(controls::kSendButton);
        bool done = bench.WaitUntil(
            [&] {
                return !gui.ListViewGetItemText(controls::kContactList, last,
                                                controls::kColumnStatus)
                            .empty();
            },
            std::chrono::seconds(120));
        auto end = BenchClock::now();
        if (!done) {
            return false;
        }
        roundMs = MillisecondsBetween(start, end);
        if (roundMs < robotMs) {
            robotMs = MillisecondsBetween(start, end);
            lastAnswerMs = MillisecondsBetween(
                start, BenchClock::time_point(BenchClock::duration(lastAnsweredAt)));
            robotSent = 0;
            for (int row = 0; row < rows; ++row) {
                robotSent += gui.ListViewGetItemText(controls::kContactList, row,
                                                     controls::kColumnStatus) == succeeded;
            }
        }
        return true;
    };

    SessionFields session = bench.robot().Session().Snapshot();
    std::vector<GbkText> receivers;
    for (int row = 0; row < rows; ++row) {
        receivers.push_back(
            gui.ListViewGetItemText(controls::kContactList, row, controls::kColumnUserName));
    }
    // The same messages for the floor, built before its clock starts; every message its own id,
    // from the robot's source, as the service expects of a client.
    auto messageBody = [&](const GbkText& to) {
        return bodies::SendMessage(session, 1, to, kMessage, bench.robot().MessageIds().Next());
    };
    auto messageBodies = [&] {
        std::vector<std::string> bodies;
        for (const GbkText& to : receivers) {
            bodies.push_back(messageBody(to));
        }
        return bodies;
    };
    const GbkText url = urls::SendMessage(session);
    double bareMs = 1e300;
    double layerMs = 1e300;
    double flowMs = 1e300;
    int flowSent = 0;
    const std::vector<std::string> headerLines =
        RobotHeaderLines(url, messageBody(receivers.front()), session.Cookies);
    int bareSent = 0;
    int layerSent = 0;
    // The robot and the floor one after the other in each round: a slow spell of the machine
    // then weighs on both sides of that round's ratio.
    std::vector<double> roundRatios;
    for (int round = 0; round < kRounds; ++round) {
        if (!pressSend()) {
            std::fprintf(stderr, "sending did not reach the last row\n");
            return 1;
        }
        const std::vector<std::string> bareBodies = messageBodies();
        auto bareStart = BenchClock::now();
        bareSent = BareLoop(url, bareBodies, headerLines, HttpRequestAgent(""));
        const double bareRoundMs = MillisecondsBetween(bareStart, BenchClock::now());
        bareMs = std::min(bareMs, bareRoundMs);
        roundRatios.push_back(roundMs / bareRoundMs);
        const std::vector<std::string> layerBodies = messageBodies();
        auto layerStart = BenchClock::now();
        layerSent = WebLayerLoop(url, layerBodies, session.Cookies);
        layerMs = std::min(layerMs, MillisecondsBetween(layerStart, BenchClock::now()));
        // The worker's own step for each row, without the windows.
        WorkerContext worker(bench.robot(), std::stop_token());
        auto flowStart = BenchClock::now();
        flowSent = 0;
        for (const GbkText& to : receivers) {
            GbkText ret;
            WebSendMessage(worker, 1, to, kMessage, ret);
            flowSent += ret == "0";
        }
        flowMs = std::min(flowMs, MillisecondsBetween(flowStart, BenchClock::now()));
    }

    Report("send_rows", rows);
    Report("send_rounds", kRounds);
    Report("send_last_answer_ms", lastAnswerMs);
    Report("send_robot_ms", robotMs);
    Report("send_robot_sent", robotSent);
    Report("send_bare_ms", bareMs);
    Report("send_bare_sent", bareSent);
    Report("send_web_layer_ms", layerMs);
    Report("send_web_layer_sent", layerSent);
    Report("send_flow_ms", flowMs);
    Report("send_flow_sent", flowSent);
    std::sort(roundRatios.begin(), roundRatios.end());
    Report("send_round_ratio_median", roundRatios[roundRatios.size() / 2]);
    Report("send_round_ratio_min", roundRatios.front());
    Report("send_round_ratio_max", roundRatios.back());
    Report("send_sim_problems", sim.Problems());
    return 0;
}

} // namespace chenglan::bench
