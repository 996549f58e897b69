#pragma once

#include "platform/gui/ui_thread_queue.h"
#include "platform/gui/unit.h"
#include "text/gbk_text.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

class QApplication;
class QWidget;

namespace chenglan::gui {

// One row of a list view as ListViewGetRows gives it: check state and every cell's text.
struct ListRow
{
    int state = kRowNoCheckState;
    TextArray cells;
};

// The GUI runtime: windows loaded from registered factories, controls reached by object name,
// properties read and written from any thread.
//
// Off the UI thread every control access is carried to the UI thread: writes are queued in
// order and do not wait (dropped once the runtime shuts down, or when the calling worker has
// been asked to stop, those it queued before the stop included: a retired worker writes
// nothing more); reads wait for the UI thread, but
// give the empty value at once when the runtime shuts down or the calling worker's stop token
// (StopTokenScope) is stopped, so no worker can hang the program's end. On the UI thread every
// operation runs at once. The carrying is the runtime's UiThreadQueue.
class Runtime : public QObject
{
    Q_OBJECT

public:
    // Builds a window whose Qt parent is owner (null for none).
    using WindowFactory = std::function<QWidget*(QWidget* owner)>;

    // StartRuntime: makes the application object unless one exists already.
    Runtime(int& argc, char** argv);
    ~Runtime() override;
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // --- UI thread only ---
    // created is the window's Created event: it runs inside the load, once the window and its
    // controls are reachable by name, before the window is first shown.
    void RegisterWindow(std::string_view name, WindowFactory factory,
                        std::function<void()> created = {});
    // Exit routines run once, in the order added, when RunMessageLoop ends.
    void AddExitCallback(std::function<void()> callback);
    bool LoadStartWindow(std::string_view name);
    // Creates, centres and shows a window not loaded yet; a loaded one is only restored when
    // minimised, or else activated (no second Created event).
    bool LoadWindow(std::string_view name, std::string_view owner = {}, bool modal = false);
    // Dispatches events until no loaded window is left, then shuts down and runs the exit
    // routines. Returns 0.
    int RunMessageLoop();
    // Shows the children of the window's menu as a pop-up 3 px right of and below the cursor.
    void ShowPopupMenu(std::string_view window, std::string_view menu);
    QWidget* FindWindow(std::string_view name) const;
    // The control, or the window itself when the unit names no control; null when not loaded.
    QWidget* FindControl(const Unit& unit) const;

    // --- any thread ---
    bool IsUiThread() const;
    // From now on reads from workers return empty values at once and their writes are dropped.
    void BeginShutdown();
    bool IsShuttingDown() const { return m_uiQueue.IsShuttingDown(); }

    // Runs the job on the UI thread: at once there, else queued behind earlier writes without
    // waiting (dropped like any write once the runtime shuts down or the caller is stopped).
    // For a step that reads and writes controls together, such as a log line that shows the
    // send box as it reads when the line is made.
    void RunOnUiThread(std::function<void()> job);

    bool GetVisible(const Unit& unit);
    void SetVisible(const Unit& unit, bool visible);
    int GetPlacement(std::string_view window);
    // 0 normal, 1 centred, 2 minimised, 3 maximised; a visible window is shown in that state.
    void SetPlacement(std::string_view window, int placement);
    // Button, label, menu or window title.
    GbkText GetCaption(const Unit& unit);
    void SetCaption(const Unit& unit, GbkText caption);
    // Edit box text; line ends are CR LF as the robot writes them.
    GbkText GetContent(const Unit& unit);
    void SetContent(const Unit& unit, GbkText content);
    // Picture box: the last bytes set; bytes that are no image clear the box.
    Bytes GetPicture(const Unit& unit);
    void SetPicture(const Unit& unit, Bytes image);
    // Puts the text at the end of the edit box and scrolls it into view.
    void EditBoxAppendText(const Unit& unit, GbkText text);

    int ListViewGetItemCount(const Unit& list);
    // 1 ticked, 0 not ticked, -1 no check-box state (also for a row that does not exist).
    int ListViewGetStateImage(const Unit& list, int row);
    // 1 ticks, 0 unticks, -1 removes the row's check-box state.
    void ListViewSetStateImage(const Unit& list, int row, int state);
    // Appends an empty, unticked row and gives its index (-1 when the list is gone). Waits
    // for the UI thread when called off it: fill many rows with ListViewInsertRows instead.
    int ListViewInsertItem(const Unit& list);
    // Appends unticked rows, cells from column 0 on, in one queued step.
    void ListViewInsertRows(const Unit& list, std::vector<TextArray> rows);
    GbkText ListViewGetItemText(const Unit& list, int row, int column);
    void ListViewSetItemText(const Unit& list, int row, int column, GbkText text);
    void ListViewDeleteAllItems(const Unit& list);
    // Every row's state and cells, read in one step.
    std::vector<ListRow> ListViewGetRows(const Unit& list);

    // A message box modal to the program's windows; flags as 0x30 (icon | buttons); an omitted
    // title shows "信息：". Waits until the user closes it and gives the button pressed
    // (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No; 0 when it did not show).
    int ShowMessageBox(const GbkText& content, int flags = kMessageBoxExclamationOk,
                       std::optional<GbkText> title = std::nullopt, std::string_view owner = {});

private:
    struct Names
    {
        QString window;
        QString control;
    };
    using Completion = UiThreadQueue::Completion;

    static Names NamesOf(const Unit& unit);
    QWidget* Resolve(const Names& names) const;
    void WindowGone(QObject* gone);

    template <class F> void Post(const Unit& unit, F&& fn)
    {
        m_uiQueue.Post([this, names = NamesOf(unit), fn = std::forward<F>(fn)]() mutable {
            if (QWidget* widget = Resolve(names)) {
                fn(widget);
            }
        });
    }

    template <class R, class F> R Read(const Unit& unit, F&& fn, R empty)
    {
        std::optional<R> result =
            m_uiQueue.Call([this, names = NamesOf(unit), fn = std::forward<F>(fn), empty]() -> R {
                QWidget* widget = Resolve(names);
                return widget != nullptr ? fn(widget) : empty;
            });
        return result.has_value() ? std::move(*result) : std::move(empty);
    }

    std::unique_ptr<QApplication> m_ownApplication;
    struct WindowTemplate
    {
        WindowFactory factory;
        std::function<void()> created;
    };

    std::map<QString, WindowTemplate> m_templates;
    std::map<QString, QPointer<QWidget>> m_windows;
    std::vector<std::function<void()>> m_exitCallbacks;
    UiThreadQueue m_uiQueue; // made after the application object, on its thread
};

} // namespace chenglan::gui
