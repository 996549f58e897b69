#include "robot/request_until_answered.h"

#include "robot/protocol/service_texts.h"
#include "robot/robot.h"
#include "robot/worker_context.h"

#include <memory>

namespace chenglan {

bool RequestUntilAnswered(WorkerContext& worker, const gui::Unit& statusLabel,
                          const std::function<void(RequestOutcome& outcome)>& request)
{
    gui::Runtime& gui = worker.robot().Gui();
    RetryBackoff backoff(worker.robot().Config().timings);
    // The label's text from before, read and written on the UI thread only: a read waited
    // for here would hold the tries up whenever the UI thread is busy.
    std::shared_ptr<GbkText> labelBefore;
    for (;;) {
        RequestOutcome outcome;
        request(outcome);
        if (worker.Stopped()) {
            return false;
        }
        if (ServiceAnswered(outcome) || outcome.NotSent) {
            if (labelBefore) {
                gui.RunOnUiThread([&gui, statusLabel, labelBefore] {
                    gui.SetCaption(statusLabel, *labelBefore);
                });
            }
            return true;
        }
        if (!labelBefore) {
            labelBefore = std::make_shared<GbkText>();
            gui.RunOnUiThread([&gui, statusLabel, labelBefore] {
                *labelBefore = gui.GetCaption(statusLabel);
                gui.SetCaption(statusLabel, texts::ServiceUnreachable());
            });
        }
        if (!worker.Wait(backoff.Next())) {
            return false;
        }
    }
}

bool ServiceAnswered(const RequestOutcome& outcome)
{
    const bool serverError = outcome.HttpStatus >= 500 && outcome.HttpStatus <= 599;
    return outcome.WholeAnswerCame() && !serverError;
}

} // namespace chenglan
