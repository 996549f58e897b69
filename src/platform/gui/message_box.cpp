/*
 * Builds a non-blocking QMessageBox from the two bit fields of flags: the low four bits pick the
 * buttons through ButtonsFor, the next four the icon through IconFor. Each ButtonChoice pairs a Qt
 * button with the number reported to done. done is held in one shared holder that the finished and
 * destroyed handlers both reach, so it runs once.
 */
#include "platform/gui/message_box.h"

#include <QMessageBox>
#include <QPushButton>
#include <memory>
#include <utility>

namespace chenglan::gui {

namespace {

struct ButtonChoice
{
    QMessageBox::StandardButton button;
    int result;
};

constexpr ButtonChoice kOk{QMessageBox::Ok, 1};
constexpr ButtonChoice kCancel{QMessageBox::Cancel, 2};
constexpr ButtonChoice kAbort{QMessageBox::Abort, 3};
constexpr ButtonChoice kRetry{QMessageBox::Retry, 4};
constexpr ButtonChoice kIgnore{QMessageBox::Ignore, 5};
constexpr ButtonChoice kYes{QMessageBox::Yes, 6};
constexpr ButtonChoice kNo{QMessageBox::No, 7};

std::vector<ButtonChoice> ButtonsFor(int flags)
{
    // Unknown values, 0 included, give OK alone. Example: flags 0x24 gives Yes and No with the
    // question icon.
    switch (flags & 0x0F) {
    case 1:
        return {kOk, kCancel};
    case 2:
        return {kAbort, kRetry, kIgnore};
    case 3:
        return {kYes, kNo, kCancel};
    case 4:
        return {kYes, kNo};
    case 5:
        return {kRetry, kCancel};
    default:
        return {kOk};
    }
}

QMessageBox::Icon IconFor(int flags)
{
    // Values from 0x50 up, and 0, show no icon.
    switch (flags & 0xF0) {
    case 0x10:
        return QMessageBox::Critical;
    case 0x20:
        return QMessageBox::Question;
    case 0x30:
        return QMessageBox::Warning;
    case 0x40:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

QString DefaultMessageBoxTitle()
{
    return QStringLiteral("信息：");
}

void OpenMessageBox(QWidget* owner, const QString& content, int flags, const QString& title,
                    std::function<void(int)> done)
{
    auto* box = new QMessageBox(owner);
    // The box deletes itself when closed, so nothing has to own it after show.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowTitle(title);
    box->setTextFormat(Qt::PlainText);
    box->setText(content);
    box->setIcon(IconFor(flags));
    std::vector<ButtonChoice> choices = ButtonsFor(flags);
    QMessageBox::StandardButtons buttons;
    for (const ButtonChoice& choice : choices) {
        buttons |= choice.button;
    }
    box->setStandardButtons(buttons);
    // done runs once: when the box closes, or when it goes with its owner unanswered.
    auto once = std::make_shared<std::function<void(int)>>(std::move(done));
    QObject::connect(box, &QObject::destroyed, [once] {
        if (auto callback = std::exchange(*once, nullptr)) {
            // A box destroyed before any answer, for instance with its owner, reports 0.
            callback(0);
        }
    });
    QObject::connect(box, &QMessageBox::finished, box, [box, choices, once](int) {
        // The last button of the set is the answer when the box closes without a click: Cancel for
        // sets 1, 3 and 5, Ignore for Abort/Retry/Ignore, No for Yes/No, OK for OK alone.
        int result = choices.back().result; // closed without a button
        QAbstractButton* clicked = box->clickedButton();
        for (const ButtonChoice& choice : choices) {
            if (clicked != nullptr && box->button(choice.button) == clicked) {
                result = choice.result;
            }
        }
        // std::exchange empties the shared holder, so the destroyed handler that follows finds
        // nothing to call.
        if (auto callback = std::exchange(*once, nullptr)) {
            callback(result);
        }
    });
    // show returns at once; the answer reaches done later from the event loop.
    box->show();
}

} // namespace chenglan::gui
