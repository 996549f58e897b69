/*
 * Tests the main window that the fixture loads before the message loop. It checks each control's
 * Qt class, window-relative geometry, visibility, caption and label style. It also covers the
 * contact table's columns and check-box rows, the hidden menu with its select-all and invert
 * handlers, the clear button, appending to the log, the login button's caption-based branch and
 * shutdown on Escape. Every control is reached through the fixture's Gui() runtime by window and
 * control name, and captions cross that runtime as GBK bytes, so expected UTF-8 texts go through
 * Gbk() first. The last tests check the GB18030 round trip of captions and that labels never
 * interpret markup.
 */
#include "robot/handlers.h"
#include "robot_fixture.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <string>
#include <vector>

namespace chenglan::testing {
namespace {

// One expected control: its name as the runtime looks it up, the class name reported by its
// meta-object, its rectangle in window coordinates, and its caption in UTF-8, where an empty
// caption means the caption is not checked.
struct ControlRow
{
    const char* name;
    const char* className;
    QRect geometry;
    const char* caption;
};

// For each row, the control is found on the main window and its class, position, size, visibility,
// enabled state and caption are compared with the table.
TEST_F(RobotFixture, MainWindowHoldsEveryControlWithItsGeometryAndCaption)
{
    // Rows are checked independently, so their order is free; each rectangle is left, top, width,
    // height, e.g. the auto-reply button spans x 664 to 800 and y 544 to 600.
    const std::vector<ControlRow> table = {
        {"按钮3", "QPushButton", QRect(664, 544, 136, 56), "自动回复接口"},
        {"状态标签3", "QLabel", QRect(504, 32, 63, 19), "消息区："},
        {"按钮2", "QPushButton", QRect(765, 406, 56, 25), "清空"},
        {"登陆按钮", "QPushButton", QRect(355, 8, 93, 35), "登陆"},
        {"状态标签2", "QLabel", QRect(8, 18, 63, 19), "当前用户："},
        {"状态标签1", "QLabel", QRect(505, 408, 63, 19), "发送内容："},
        {"发送按钮", "QPushButton", QRect(505, 541, 96, 64), "发送"},
        {"发送编辑框", "QPlainTextEdit", QRect(504, 438, 320, 88), ""},
        {"状态标签", "QLabel", QRect(77, 14, 247, 26), "未登录"},
        {"消息编辑框", "QPlainTextEdit", QRect(504, 56, 320, 341), ""},
        {"好友列表框", "QTableWidget", QRect(8, 54, 480, 552), ""},
        {"按钮1", "QPushButton", QRect(928, 520, 72, 96), ""},
    };
    QWidget* window = MainWindow();
    ASSERT_NE(window, nullptr);
    for (const ControlRow& row : table) {
        // Adds the control's name to every failure message raised inside this iteration, so a
        // failing row can be told apart from the others.
        SCOPED_TRACE(row.name);
        gui::Unit unit{controls::kMainWindow, row.name};
        QWidget* control = Gui().FindControl(unit);
        // ASSERT ends the whole test at the first missing control, since every check below
        // dereferences it.
        ASSERT_NE(control, nullptr);
        EXPECT_STREQ(control->metaObject()->className(), row.className);
        // Client-area coordinates: the controls' parent starts at the window's origin.
        EXPECT_EQ(QRect(control->mapTo(window, QPoint(0, 0)), control->size()), row.geometry);
        // 按钮1 alone may be hidden; its table entry already puts it at x 928, past the window's
        // 850-pixel width.
        EXPECT_TRUE(control->isVisible() || std::string(row.name) == "按钮1");
        EXPECT_TRUE(control->isEnabled());
        // Edit boxes, the table and 按钮1 have empty captions, so their captions are skipped.
        if (*row.caption != '\0') {
            // GetCaption returns GBK bytes, so the UTF-8 expectation is converted before the byte
            // comparison.
            EXPECT_EQ(Gui().GetCaption(unit), Gbk(row.caption));
        }
    }
}

// The window is shown at 850 × 661 with a fixed size and its title, and offers minimise and close
// but not maximise.
TEST_F(RobotFixture, MainWindowIsFixedWithTitleAndNoMaximise)
{
    QWidget* window = MainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("澄岚微信智能机器人1.0"));
    EXPECT_EQ(window->size(), QSize(850, 661));
    // Qt treats equal minimum and maximum sizes as a fixed size, which the user cannot resize.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    // The hidden button lies right of the window's width.
    EXPECT_GE(Control(controls::kHiddenButton)->x(), window->width());
}

// Three caption labels share a 12-pixel, normal-weight, black, centred style, while the status
// label is 14-pixel bold red and left-aligned.
TEST_F(RobotFixture, LabelsHaveTheirStyles)
{
    // Expected look of one label: font pixel size, bold or not, text colour and the alignment
    // bits.
    struct Style
    {
        gui::Unit unit;
        int pixelSize;
        bool bold;
        QColor colour;
        Qt::Alignment alignment;
    };
    const QColor black(0, 0, 0);
    const QColor red(255, 0, 0);
    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
    const std::vector<Style> table = {
        {controls::kMessageAreaLabel, 12, false, black, centred},
        {controls::kCurrentUserLabel, 12, false, black, centred},
        {controls::kSendContentLabel, 12, false, black, centred},
        {controls::kMainStatusLabel, 14, true, red, Qt::AlignLeft | Qt::AlignVCenter},
    };
    for (const Style& style : table) {
        SCOPED_TRACE(style.unit.control.data());
        auto* label = Control<QLabel>(style.unit);
        ASSERT_NE(label, nullptr);
        // Polishing applies any style sheet before font() and palette() are read; otherwise the
        // values could still be the defaults.
        label->ensurePolished();
        EXPECT_EQ(label->font().pixelSize(), style.pixelSize);
        EXPECT_EQ(label->font().bold(), style.bold);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), style.colour);
        // Masking keeps only the horizontal and vertical alignment bits, so other flags in
        // alignment() cannot fail the comparison.
        EXPECT_EQ(label->alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask),
                  style.alignment);
        // Without auto-fill the label paints no background of its own.
        EXPECT_FALSE(label->autoFillBackground());
    }
}

// Both edit boxes wrap at the widget's width and never show a horizontal bar, but only the message
// log keeps a vertical bar.
TEST_F(RobotFixture, EditBoxesWrapAndOnlyTheLogScrolls)
{
    auto* sendBox = Control<QPlainTextEdit>(controls::kSendBox);
    auto* log = Control<QPlainTextEdit>(controls::kMessageLog);
    ASSERT_NE(sendBox, nullptr);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(sendBox->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    for (QPlainTextEdit* box : {sendBox, log}) {
        EXPECT_EQ(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_FALSE(box->isReadOnly());
        // With tabChangesFocus off, the Tab key types into the box instead of moving focus.
        EXPECT_FALSE(box->tabChangesFocus());
    }
}

// The contact list has five titled columns of fixed widths, a grid, no row header, single
// whole-row selection and no editing, and it starts empty.
TEST_F(RobotFixture, ContactListIsAReportWithFiveColumns)
{
    auto* list = Control<QTableWidget>(controls::kContactList);
    ASSERT_NE(list, nullptr);
    const std::vector<std::pair<QString, int>> columns = {
        {QStringLiteral("编号"), 50},    {QStringLiteral("昵称"), 120},
        {QStringLiteral("微信号"), 120}, {QStringLiteral("微信ID"), 100},
        {QStringLiteral("状态"), 80},
    };
    // ASSERT on the column count guards the columns[column] lookups in the loop below.
    ASSERT_EQ(list->columnCount(), static_cast<int>(columns.size()));
    for (int column = 0; column < list->columnCount(); ++column) {
        SCOPED_TRACE(column);
        ASSERT_NE(list->horizontalHeaderItem(column), nullptr);
        EXPECT_EQ(list->horizontalHeaderItem(column)->text(), columns[column].first);
        EXPECT_EQ(list->columnWidth(column), columns[column].second);
    }
    EXPECT_TRUE(list->showGrid());
    EXPECT_TRUE(list->horizontalHeader()->isVisible());
    EXPECT_FALSE(list->verticalHeader()->isVisible());
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(list->rowCount(), 0);

    // Every inserted row carries an unticked check box the user can tick.
    int row = Gui().ListViewInsertItem(controls::kContactList);
    // ListViewInsertItem returns the index of the new row, which is 0 on the empty list.
    EXPECT_EQ(row, 0);
    ASSERT_NE(list->item(0, 0), nullptr);
    // The check box lives on the first column's item; it can be ticked but its text cannot be
    // edited.
    EXPECT_TRUE(list->item(0, 0)->flags().testFlag(Qt::ItemIsUserCheckable));
    EXPECT_FALSE(list->item(0, 0)->flags().testFlag(Qt::ItemIsEditable));
    // Check states are read back as gui::kRow* values, and a fresh row reads as unchecked.
    EXPECT_EQ(Gui().ListViewGetStateImage(controls::kContactList, 0), gui::kRowUnchecked);
}

// The menu bar is hidden and the central widget starts at the window's origin. The menu object
// named 菜单1 holds exactly two actions, select all then invert.
TEST_F(RobotFixture, MenuIsHiddenWithSelectAllAndInvert)
{
    auto* window = qobject_cast<QMainWindow*>(MainWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->menuBar()->isVisible());
    // A hidden menu bar takes no height, so the central widget sits at (0, 0) and the control
    // rectangles in the first test equal window coordinates.
    EXPECT_EQ(window->centralWidget()->geometry().topLeft(), QPoint(0, 0));
    auto* menu = window->findChild<QMenu*>(QStringLiteral("菜单1"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("菜单1"));
    QList<QAction*> items = menu->actions();
    // The count is asserted first so that items[0] and items[1] below are in range.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("全选"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("反选"));
}

// Row states as the tables below spell them.
constexpr int kOn = gui::kRowChecked;
constexpr int kOff = gui::kRowUnchecked;
// A row with no check state at all, as distinct from an unticked one.
constexpr int kNone = gui::kRowNoCheckState;

// Appends one row per state after any rows already in the list, with placeholder texts whose first
// column holds the index. It then sets each row's state by index, so the i-th row gets states[i].
void FillRows(gui::Runtime& gui, const std::vector<int>& states)
{
    std::vector<TextArray> rows;
    for (std::size_t i = 0; i < states.size(); ++i) {
        // Five texts for the five columns; the status text is checked later to show that the
        // handlers leave texts alone.
        rows.push_back({std::to_string(i), "nick", "alias", "@id", "status"});
    }
    gui.ListViewInsertRows(controls::kContactList, rows);
    for (std::size_t i = 0; i < states.size(); ++i) {
        gui.ListViewSetStateImage(controls::kContactList, static_cast<int>(i), states[i]);
    }
}

// Reads every row's check state back in list order.
std::vector<int> States(gui::Runtime& gui)
{
    std::vector<int> states;
    for (const gui::ListRow& row : gui.ListViewGetRows(controls::kContactList)) {
        states.push_back(row.state);
    }
    return states;
}

// Each case fills the list with the given states, runs one menu handler on the robot and compares
// the states afterwards, including on an empty list.
TEST_F(RobotFixture, SelectAllAndInvertSetTheCheckBoxes)
{
    struct Case
    {
        const char* name;
        // Plain function taking the robot, the shape of the menu handlers declared in handlers.h.
        void (*handler)(Robot&);
        std::vector<int> before;
        std::vector<int> after;
    };
    // Select all ticks rows with no state too, while invert turns a row with no state into an
    // unticked one, not a ticked one: {on, off, none} becomes {off, on, off}.
    const std::vector<Case> table = {
        {"select all on an empty list", OnSelectAllMenu, {}, {}},
        {"select all", OnSelectAllMenu, {kOn, kOff, kNone}, {kOn, kOn, kOn}},
        {"invert on an empty list", OnInvertSelectionMenu, {}, {}},
        {"invert ticked, unticked, no state",
         OnInvertSelectionMenu,
         {kOn, kOff, kNone},
         {kOff, kOn, kOff}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        // Clearing first keeps rows from an earlier case out of this one.
        Gui().ListViewDeleteAllItems(controls::kContactList);
        FillRows(Gui(), c.before);
        // Confirms that the states read back exactly as set, so a later mismatch is due to the
        // handler.
        ASSERT_EQ(States(Gui()), c.before);
        c.handler(robot());
        EXPECT_EQ(States(Gui()), c.after);
        // The handlers may change only check states; the status column of every row still reads
        // "status".
        for (std::size_t row = 0; row < c.after.size(); ++row) {
            EXPECT_EQ(Gui().ListViewGetItemText(controls::kContactList, static_cast<int>(row),
                                                controls::kColumnStatus),
                      "status");
        }
    }
}

// A right press anywhere on the list's viewport pops 菜单1 up 3 pixels right of and below the global
// cursor, whether or not the list has rows.
TEST_F(RobotFixture, RightButtonOverTheListPopsTheMenuUpBesideTheCursor)
{
    auto* list = Control<QTableWidget>(controls::kContactList);
    ASSERT_NE(list, nullptr);
    FillRows(Gui(), {kOff, kOn});
    auto* menu = MainWindow()->findChild<QMenu*>(QStringLiteral("菜单1"));
    ASSERT_NE(menu, nullptr);
    const QPoint cursor(120, 140);
    // The menu is placed from the global cursor, not from the press point (30, 200), so the cursor
    // is set first.
    QCursor::setPos(cursor);
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, QPoint(30, 200));
    // qWaitFor processes events until the menu is visible or its default timeout passes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    // Cursor (120, 140) gives the menu at (123, 143).
    EXPECT_EQ(menu->pos(), cursor + QPoint(3, 3));
    // Choosing 反选 inverts the rows; the menu closes.
    menu->actions()[1]->trigger();
    menu->close();
    EXPECT_EQ(States(Gui()), (std::vector<int>{kOn, kOff}));
    EXPECT_FALSE(menu->isVisible());

    // Over an empty list too; closed again without a choice.
    Gui().ListViewDeleteAllItems(controls::kContactList);
    // Queues a close that runs once the event loop next runs, shutting the menu opened by the
    // following press without choosing anything.
    QTimer::singleShot(0, menu, &QMenu::close);
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, QPoint(200, 400));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }));
}

// The clear button empties the message log but leaves the send box and the list's check states as
// they were.
TEST_F(RobotFixture, ClearEmptiesTheLogOnly)
{
    Gui().SetContent(controls::kMessageLog, Gbk("【我】-->【测试】：你好\r\n"));
    Gui().SetContent(controls::kSendBox, Gbk("待发送"));
    FillRows(Gui(), {kOn});
    Control<QPushButton>(controls::kClearButton)->click();
    EXPECT_EQ(Gui().GetContent(controls::kMessageLog), "");
    EXPECT_EQ(Gui().GetContent(controls::kSendBox), Gbk("待发送"));
    EXPECT_EQ(States(Gui()), (std::vector<int>{kOn}));
}

// Appended GBK text comes back byte for byte, with CR LF pairs kept and the second text after the
// first.
TEST_F(RobotFixture, EditBoxContentKeepsCrLfAndAppendsAtTheEnd)
{
    const GbkText first = Gbk("【2023-11-15 06:13:20】\r\n【我】<--【测试】：你好\r\n");
    const GbkText second = Gbk("第二行\r\n😀\r\n");
    Gui().EditBoxAppendText(controls::kMessageLog, first);
    Gui().EditBoxAppendText(controls::kMessageLog, second);
    EXPECT_EQ(Gui().GetContent(controls::kMessageLog), first + second);
    auto* log = Control<QPlainTextEdit>(controls::kMessageLog);
    // Each appended text ends in two CR LF lines, giving four lines in all plus the empty block
    // after the last line break.
    EXPECT_EQ(log->blockCount(), 5); // four lines and the empty one after the last CR LF
}

// Only a caption exactly equal to 注销 skips the login window. A trailing space, 登陆 or an empty
// caption each open it and start one login worker.
TEST_F(RobotFixture, LoginButtonChoosesTheBranchByItsCaption)
{
    struct Case
    {
        const char* caption;
        bool opensLoginWindow;
    };
    const std::vector<Case> table = {
        {"注销", false},
        {"注销 ", true},
        {"登陆", true},
        {"", true},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.caption);
        // Calling SetUp again replaces the robot and its main window, so each case starts with no
        // login window and no worker started.
        SetUp();
        Gui().SetCaption(controls::kLoginButton, Gbk(c.caption));
        Control<QPushButton>(controls::kLoginButton)->click();
        EXPECT_EQ(LoginWindow() != nullptr, c.opensLoginWindow);
        // The count is compared as unsigned, hence 1u and 0u.
        EXPECT_EQ(robot().Workers().LoginWorkersStarted(), c.opensLoginWindow ? 1u : 0u);
    }
}

// Escape typed into the send box closes the main window and puts the runtime into shutdown.
TEST_F(RobotFixture, EscapeInTheSendBoxClosesTheMainWindowAndEndsTheRuntime)
{
    QWidget* window = MainWindow();
    auto* sendBox = Control<QPlainTextEdit>(controls::kSendBox);
    window->activateWindow();
    // The window must be active before the focus and the key press reach the send box.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    sendBox->setFocus();
    QTest::keyClick(sendBox, Qt::Key_Escape);
    // FindWindow returns null once the window is gone; qWaitFor processes events while waiting for
    // that.
    EXPECT_TRUE(QTest::qWaitFor([&] { return MainWindow() == nullptr; }));
    EXPECT_TRUE(Gui().IsShuttingDown());
}

} // namespace
} // namespace chenglan::testing

namespace chenglan::testing {
namespace {

// Raw caption bytes go into a label and must show as the expected QString and read back unchanged.
// The four-byte case needs GB18030 rather than two-byte GBK, and empty bytes show as a null
// QString.
TEST_F(RobotFixture, CaptionsCrossIntoQtAsGb18030)
{
    struct Case
    {
        const char* name;
        GbkText bytes;
        QString shown;
    };
    const std::vector<Case> table = {
        {"ASCII", "abc", QStringLiteral("abc")},
        {"GBK two-byte", "\xd7\xa2\xcf\xfa", QStringLiteral("注销")},
        {"four-byte emoji", "\x94\x39\xfc\x36", QString::fromUtf8("😀")},
        {"empty", "", QString()},
    };
    auto* label = Control<QLabel>(controls::kMainStatusLabel);
    ASSERT_NE(label, nullptr);
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        Gui().SetCaption(controls::kMainStatusLabel, c.bytes);
        EXPECT_EQ(label->text(), c.shown);
        EXPECT_EQ(Gui().GetCaption(controls::kMainStatusLabel), c.bytes);
    }
}

// A caption containing tags and an image element is shown character for character.
TEST_F(RobotFixture, LabelsShowMarkupAsPlainText)
{
    // A nickname is the service's text: it must not be read as rich text.
    Gui().SetCaption(controls::kMainStatusLabel, "<b>x</b><img src=\"http://127.0.0.1/\">");
    auto* label = Control<QLabel>(controls::kMainStatusLabel);
    ASSERT_NE(label, nullptr);
    // With plain-text format Qt neither renders tags nor loads the image source.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), QStringLiteral("<b>x</b><img src=\"http://127.0.0.1/\">"));
}

} // namespace
} // namespace chenglan::testing
