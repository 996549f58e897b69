/*
 * Runs the GUI. The runtime owns the QApplication unless the process has one, makes windows by
 * name from registered templates, and keeps each loaded window in m_windows under its name; the
 * last one to go ends the message loop. A control is addressed by a Unit of window and control
 * names, resolved through m_windows and then findChild. Getters pass a lambda and a fallback value
 * to Read, setters pass a lambda to Post, and m_uiQueue carries work from other threads to the UI
 * thread. Texts cross as GbkText through ToQString and ToGbkText.
 */
#include "platform/gui/runtime.h"

#include "platform/gui/gbk_qstring.h"
#include "platform/gui/list_view.h"
#include "platform/gui/message_box.h"
#include "platform/gui/unit_properties.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QTableWidget>
#include <QWidget>
#include <memory>
#include <utility>

namespace chenglan::gui {

namespace {

// The application object, unless the process has one already.
std::unique_ptr<QApplication> ApplicationUnlessOneExists(int& argc, char** argv)
{
    // When the process already has an application object, the runtime uses that one and owns none.
    if (QApplication::instance() != nullptr) {
        return nullptr;
    }
    return std::make_unique<QApplication>(argc, argv);
}

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QStringList ToQStringList(const TextArray& cells)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(cells.size()));
    for (const GbkText& cell : cells) {
        list.append(ToQString(cell));
    }
    return list;
}

} // namespace

Runtime::Runtime(int& argc, char** argv)
    : m_ownApplication(ApplicationUnlessOneExists(argc, argv)), m_uiQueue(*this)
{
    // The loop ends when no loaded window is left, not when the last one is merely hidden.
    QApplication::setQuitOnLastWindowClosed(false);
}

Runtime::~Runtime()
{
    BeginShutdown();
    // Taken out first: a window's destruction reports back through WindowGone.
    std::map<QString, QPointer<QWidget>> windows = std::move(m_windows);
    m_windows.clear();
    // Each deletion fires destroyed, and WindowGone then finds m_windows empty and calls
    // BeginShutdown and quit again. An entry whose window is already gone gives null, and deleting
    // null does nothing.
    for (auto& [name, window] : windows) {
        delete window.data();
    }
}

void Runtime::RegisterWindow(std::string_view name, WindowFactory factory,
                             std::function<void()> created)
{
    // Registering a name again replaces its template.
    m_templates[FromUtf8(name)] = WindowTemplate{std::move(factory), std::move(created)};
}

void Runtime::AddExitCallback(std::function<void()> callback)
{
    m_exitCallbacks.push_back(std::move(callback));
}

bool Runtime::LoadStartWindow(std::string_view name)
{
    return LoadWindow(name);
}

bool Runtime::LoadWindow(std::string_view name, std::string_view owner, bool modal)
{
    QString key = FromUtf8(name);
    // A window already loaded is brought forward instead of made twice, restored when minimized
    // and raised otherwise. This counts as success, and owner and modal are then ignored.
    if (QWidget* loaded = FindWindow(name)) {
        if (loaded->isMinimized()) {
            loaded->showNormal();
        } else {
            loaded->raise();
            loaded->activateWindow();
        }
        return true;
    }
    auto found = m_templates.find(key);
    // An unknown name, or a load during shutdown, creates nothing and reports false.
    if (found == m_templates.end() || IsShuttingDown()) {
        return false;
    }
    const WindowTemplate& windowTemplate = found->second;
    // An owner name that is not loaded gives a null owner, so the window is made without one.
    QWidget* ownerWindow = owner.empty() ? nullptr : FindWindow(owner);
    QWidget* window = windowTemplate.factory(ownerWindow);
    if (window == nullptr) {
        return false;
    }
    window->setObjectName(key);
    // Closing then destroys the window, and its destroyed signal reaches WindowGone, which removes
    // the entry.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The entry exists before the created handler runs, so that handler can already find the
    // window and its controls by name.
    m_windows[key] = window;
    connect(window, &QObject::destroyed, this, [this](QObject* gone) { WindowGone(gone); });
    if (modal) {
        window->setWindowModality(Qt::ApplicationModal);
    }
    if (windowTemplate.created) {
        windowTemplate.created();
    }
    if (FindWindow(name) != window) {
        return false; // the Created handler closed it
    }
    // Centring and showing wait until the created handler has had its chance to fill the window.
    CentreOnScreen(window);
    window->show();
    return true;
}

void Runtime::WindowGone(QObject* gone)
{
    // A widget reports its end before its guards are cleared: match it by address too.
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        bool ended = it->second.isNull() || static_cast<QObject*>(it->second.data()) == gone;
        // erase hands back the following entry, so the walk goes on past removed ones.
        it = ended ? m_windows.erase(it) : std::next(it);
    }
    // The last loaded window going begins shutdown and asks the loop to quit, which lets
    // RunMessageLoop return.
    if (m_windows.empty()) {
        BeginShutdown();
        QCoreApplication::quit();
    }
}

int Runtime::RunMessageLoop()
{
    // With no window loaded, exec is skipped: in this file only WindowGone calls quit, so the loop
    // would never end.
    if (!m_windows.empty()) {
        QApplication::exec();
    }
    BeginShutdown();
    // The callbacks are taken out before they run. One added while they run goes into the emptied
    // list and is not run in this pass.
    std::vector<std::function<void()>> callbacks = std::move(m_exitCallbacks);
    m_exitCallbacks.clear();
    for (auto& callback : callbacks) {
        callback();
    }
    return 0;
}

void Runtime::ShowPopupMenu(std::string_view window, std::string_view menu)
{
    QWidget* owner = FindWindow(window);
    if (owner == nullptr) {
        return;
    }
    // The menu is looked up by object name among all of the window's descendants and opens 3
    // pixels right of and below the cursor.
    if (auto* popup = owner->findChild<QMenu*>(FromUtf8(menu))) {
        popup->popup(QCursor::pos() + QPoint(3, 3));
    }
}

QWidget* Runtime::FindWindow(std::string_view name) const
{
    auto it = m_windows.find(FromUtf8(name));
    // An entry whose window is already destroyed yields null through its QPointer.
    return it != m_windows.end() ? it->second.data() : nullptr;
}

QWidget* Runtime::FindControl(const Unit& unit) const
{
    return Resolve(NamesOf(unit));
}

bool Runtime::IsUiThread() const
{
    return m_uiQueue.IsUiThread();
}

void Runtime::BeginShutdown()
{
    m_uiQueue.BeginShutdown();
}

Runtime::Names Runtime::NamesOf(const Unit& unit)
{
    return Names{FromUtf8(unit.window), FromUtf8(unit.control)};
}

QWidget* Runtime::Resolve(const Names& names) const
{
    auto it = m_windows.find(names.window);
    if (it == m_windows.end() || it->second.isNull()) {
        return nullptr;
    }
    QWidget* window = it->second.data();
    // An empty control name addresses the window itself; otherwise findChild returns the first
    // descendant at any depth with that object name.
    if (names.control.isEmpty()) {
        return window;
    }
    return window->findChild<QWidget*>(names.control);
}

void Runtime::RunOnUiThread(std::function<void()> job)
{
    m_uiQueue.Post(std::move(job));
}

bool Runtime::GetVisible(const Unit& unit)
{
    // isHidden reads the widget's own flag only, so a control that was not hidden itself reads
    // visible inside a hidden window. false is the fallback value given to Read.
    return Read(
        unit, [](QWidget* widget) { return !widget->isHidden(); }, false);
}

void Runtime::SetVisible(const Unit& unit, bool visible)
{
    Post(unit, [visible](QWidget* widget) { widget->setVisible(visible); });
}

int Runtime::GetPlacement(std::string_view window)
{
    // A Unit with an empty control name resolves to the window itself; Placement::Normal is the
    // fallback value.
    return Read(
        Unit{window, {}}, [](QWidget* widget) { return PlacementOf(widget); },
        static_cast<int>(Placement::Normal));
}

void Runtime::SetPlacement(std::string_view window, int placement)
{
    Post(Unit{window, {}}, [placement](QWidget* widget) { SetPlacementOf(widget, placement); });
}

GbkText Runtime::GetCaption(const Unit& unit)
{
    return Read(
        unit, [](QWidget* widget) { return ToGbkText(CaptionOf(widget)); }, GbkText());
}

void Runtime::SetCaption(const Unit& unit, GbkText caption)
{
    // The text is moved into the job and turned into a QString only when the job runs.
    Post(unit, [caption = std::move(caption)](QWidget* widget) {
        SetCaptionOf(widget, ToQString(caption));
    });
}

GbkText Runtime::GetContent(const Unit& unit)
{
    return Read(
        unit, [](QWidget* widget) { return ToGbkText(ContentOf(widget)); }, GbkText());
}

void Runtime::SetContent(const Unit& unit, GbkText content)
{
    Post(unit, [content = std::move(content)](QWidget* widget) {
        SetContentOf(widget, ToQString(content));
    });
}

Bytes Runtime::GetPicture(const Unit& unit)
{
    return Read(
        unit, [](QWidget* widget) { return PictureOf(widget); }, Bytes());
}

void Runtime::SetPicture(const Unit& unit, Bytes image)
{
    Post(unit, [image = std::move(image)](QWidget* widget) { SetPictureOf(widget, image); });
}

void Runtime::EditBoxAppendText(const Unit& unit, GbkText text)
{
    Post(unit,
         [text = std::move(text)](QWidget* widget) { AppendToEditBox(widget, ToQString(text)); });
}

// A control that is not a QTableWidget reads as 0 rows.
int Runtime::ListViewGetItemCount(const Unit& list)
{
    return Read(
        list,
        [](QWidget* widget) {
            QTableWidget* table = ListView::From(widget);
            return table != nullptr ? ListView::RowCount(table) : 0;
        },
        0);
}

int Runtime::ListViewGetStateImage(const Unit& list, int row)
{
    return Read(
        list,
        [row](QWidget* widget) {
            QTableWidget* table = ListView::From(widget);
            return table != nullptr ? ListView::State(table, row) : kRowNoCheckState;
        },
        kRowNoCheckState);
}

void Runtime::ListViewSetStateImage(const Unit& list, int row, int state)
{
    // The state is posted, so it may be applied after this call returns.
    Post(list, [row, state](QWidget* widget) {
        if (QTableWidget* table = ListView::From(widget)) {
            ListView::SetState(table, row, state);
        }
    });
}

int Runtime::ListViewInsertItem(const Unit& list)
{
    return Read(
        list,
        [](QWidget* widget) {
            QTableWidget* table = ListView::From(widget);
            // -1 reports that the control is no list view.
            return table != nullptr ? ListView::AppendRow(table) : -1;
        },
        -1);
}

void Runtime::ListViewInsertRows(const Unit& list, std::vector<TextArray> rows)
{
    // The items are made on the calling thread: the UI thread only places them.
    auto made = std::make_shared<std::vector<ListView::ItemRow>>();
    made->reserve(rows.size());
    for (const TextArray& row : rows) {
        made->push_back(ListView::MakeRow(ToQStringList(row)));
    }
    // The texts are released on the calling thread once the items are made.
    rows.clear();
    // The rows are appended when the posted job runs, so they may appear after this call returns.
    Post(list, [made](QWidget* widget) {
        if (QTableWidget* table = ListView::From(widget)) {
            ListView::AppendRows(table, *made);
        }
    });
}

GbkText Runtime::ListViewGetItemText(const Unit& list, int row, int column)
{
    return Read(
        list,
        [row, column](QWidget* widget) {
            QTableWidget* table = ListView::From(widget);
            return table != nullptr ? ToGbkText(ListView::Text(table, row, column)) : GbkText();
        },
        GbkText());
}

void Runtime::ListViewSetItemText(const Unit& list, int row, int column, GbkText text)
{
    Post(list, [row, column, text = std::move(text)](QWidget* widget) {
        if (QTableWidget* table = ListView::From(widget)) {
            ListView::SetText(table, row, column, ToQString(text));
        }
    });
}

void Runtime::ListViewDeleteAllItems(const Unit& list)
{
    Post(list, [](QWidget* widget) {
        if (QTableWidget* table = ListView::From(widget)) {
            ListView::Clear(table);
        }
    });
}

std::vector<ListRow> Runtime::ListViewGetRows(const Unit& list)
{
    return Read(
        list,
        [](QWidget* widget) {
            std::vector<ListRow> rows;
            QTableWidget* table = ListView::From(widget);
            if (table == nullptr) {
                return rows;
            }
            // One Read takes a snapshot of every row, with its state and the text of every column.
            int count = ListView::RowCount(table);
            rows.reserve(static_cast<std::size_t>(count));
            for (int row = 0; row < count; ++row) {
                ListRow copy;
                copy.state = ListView::State(table, row);
                for (int column = 0; column < table->columnCount(); ++column) {
                    copy.cells.push_back(ToGbkText(ListView::Text(table, row, column)));
                }
                rows.push_back(std::move(copy));
            }
            return rows;
        },
        std::vector<ListRow>());
}

int Runtime::ShowMessageBox(const GbkText& content, int flags, std::optional<GbkText> title,
                            std::string_view owner)
{
    QString text = ToQString(content);
    // Only a missing title falls back to the default; a title given as empty stays empty.
    QString caption = title.has_value() ? ToQString(*title) : DefaultMessageBoxTitle();
    Names ownerNames{FromUtf8(owner), {}};
    // The completion and this function share the answer, which starts at 0; a box destroyed
    // unanswered also reports 0.
    auto result = std::make_shared<int>(0);
    auto open = [this, text, flags, caption, ownerNames, result](Completion complete) {
        // The owner is looked up when open runs, on the UI thread; an unknown owner name gives a
        // null owner.
        QWidget* ownerWindow = ownerNames.window.isEmpty() ? nullptr : Resolve(ownerNames);
        OpenMessageBox(ownerWindow, text, flags, caption,
                       [result, complete = std::move(complete)](int pressed) {
                           *result = pressed;
                           complete();
                       });
    };
    if (!IsUiThread()) {
        // From a worker thread, open goes through m_uiQueue.Await, and a false result from Await
        // gives 0.
        return m_uiQueue.Await(open) ? *result : 0;
    }
    // On the UI thread the caller waits in a local loop, as a modal box makes it.
    QEventLoop loop;
    bool closed = false;
    open([&] {
        closed = true;
        loop.quit();
    });
    // If the completion already ran inside open, exec is skipped, because a quit called before
    // exec would not end the loop.
    if (!closed) {
        // The nested loop keeps events flowing until the completion quits it.
        loop.exec();
    }
    return *result;
}

} // namespace chenglan::gui
