/*
 * Brings up the hub dialog and the about box, feeds them clicks, keys and mouse moves, and checks
 * what the windows then show. Dialogs come up in two ways: Create() leaves control with the test
 * body, while RunModal enters the modal loop, so the code that drives the dialog has to be queued
 * beforehand. Where that code opens a further dialog, it first queues the callback that will
 * inspect and close it, because the click itself may not return until then. Results come back
 * through locals captured by reference and are checked after the loop has ended.
 */
#include "app/AboutDlg.h"
#include "app/PartwrightDlg.h"
#include "operationdlg/OperationDlg.h"
#include "platform/Shell.h"
#include "tests/support/UiSupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace testing_support;

namespace {

// Takes the place of the desktop's browser for https addresses.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Qt finds the handler method by its name at run time, so Open must stay a slot and keep this
    // spelling.
    UrlCatcher() { QDesktopServices::setUrlHandler("https", this, "Open"); }
    // The handler is registered for the whole process and would otherwise outlive the object it
    // points to.
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler("https"); }
    std::vector<QString> opened;
public slots:
    void Open(const QUrl& url) { opened.push_back(url.toString()); }
};

// Runs a dialog modally; inside, act() drives it and must end it.
int RunModal(CDialog& dialog, std::function<void()> act)
{
    // Queued before DoModal blocks, so act runs from inside the dialog's own event loop. If act
    // fails to end the dialog, DoModal does not return.
    QTimer::singleShot(0, std::move(act));
    return dialog.DoModal();
}

QPoint Centre(const CDialog& dialog, int id)
{
    // The midpoint of the control's rectangle: edges at 10 and 30 give 20.
    const CRect r = dialog.GetDlgItemRect(id);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

QColor LinkColour(const CDialog& dialog)
{
    return Control(dialog, IDC_LINK)->palette().color(QPalette::WindowText);
}

} // namespace

class HubTest : public UiTest {};

TEST_F(HubTest, SixButtonsTitleAndFocusOnSplit)
{
    CPartwrightDlg hub;
    ASSERT_TRUE(hub.Create());
    EXPECT_EQ(hub.GetWindow()->windowTitle(), "Quorvane Partwright");
    // The ids are plain numbers here, so a control that is renumbered along with its constant is
    // still noticed.
    constexpr struct {
        int id;
        const char* text;
    } kButtons[] = {{3, "Split"},    {4, "Join"},   {1025, "Compare"},
                    {1018, "Checksum"}, {1001, "About"}, {1000, "Exit"}};
    for (const auto& button : kButtons) {
        SCOPED_TRACE(button.text);
        auto* widget = Control<QPushButton>(hub, button.id);
        // Stops the test before the next line would use a null widget.
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->text(), button.text);
    }
    EXPECT_EQ(hub.GetWindow()->focusWidget(), Control(hub, IDC_HUB_SPLIT));
    EXPECT_EQ(Control<QLabel>(hub, IDC_TITLE)->text(), "Quorvane Partwright");
    EXPECT_TRUE(Control<QLabel>(hub, IDC_TITLE)->font().bold());
    hub.EndDialog(IDCANCEL);
}

TEST_F(HubTest, ExitEscapeAndTheCloseBoxEndTheHub)
{
    const struct {
        const char* label;
        std::function<void(CPartwrightDlg&)> end;
    } kCases[] = {
        {"Exit", [](CPartwrightDlg& hub) { ClickButton(hub, IDC_HUB_EXIT); }},
        {"Escape", [](CPartwrightDlg& hub) { QTest::keyClick(hub.GetWindow(), Qt::Key_Escape); }},
        {"close box", [](CPartwrightDlg& hub) { hub.GetWindow()->close(); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        CPartwrightDlg hub;
        // Capturing c and hub by reference holds because the callback runs while RunModal is still
        // on the stack. No case has a fallback EndDialog: the gesture alone must end the loop.
        RunModal(hub, [&] { c.end(hub); });
        EXPECT_TRUE(VisibleTopLevels().empty());
    }
}

TEST_F(HubTest, AboutOpensFromTheButtonAndFromTheContextMenu)
{
    const struct {
        const char* label;
        std::function<void(CPartwrightDlg&)> open;
    } kCases[] = {
        {"button", [](CPartwrightDlg& hub) { ClickButton(hub, IDC_HUB_ABOUT); }},
        {"context menu",
         [](CPartwrightDlg& hub) {
             // The event carries both the position inside the window and the same point in screen
             // coordinates.
             QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), hub.GetWindow()->mapToGlobal(QPoint(5, 5)));
             QApplication::sendEvent(hub.GetWindow(), &event);
             QMenu* menu = nullptr;
             // Polled, since the menu may need a turn of the event loop to appear. A failed ASSERT
             // in here leaves just this lambda, and aboutSeen further down then reports the
             // missing box.
             ASSERT_TRUE(WaitFor([&] { return (menu = hub.GetWindow()->findChild<QMenu*>()) != nullptr; }));
             QAction* about = nullptr;
             for (QAction* action : menu->actions())
                 if (action->text() == "&About Quorvane Partwright")
                     about = action;
             ASSERT_NE(about, nullptr);
             EXPECT_TRUE(menu->actions().front()->isSeparator());
             // An open popup takes keyboard input for itself, so it goes before the about box
             // appears and is sent Escape.
             menu->close();
             about->trigger();
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        CPartwrightDlg hub;
        bool aboutSeen = false;
        RunModal(hub, [&] {
            // Queued before c.open, which may stay inside the about box's modal loop; the timer
            // then fires within that loop.
            QTimer::singleShot(0, [&] {
                QWidget* about = nullptr;
                aboutSeen = WaitFor([&] { return (about = FindTopLevel("About - Quorvane Partwright")) != nullptr; });
                if (about != nullptr) {
                    // Modal over the hub alone, so that boxes of running jobs stay usable.
                    EXPECT_EQ(about->windowModality(), Qt::WindowModal);
                    QTest::keyClick(about, Qt::Key_Escape);
                }
                // Outside the if, so that the hub ends even when the about box never appeared.
                hub.EndDialog(IDOK);
            });
            c.open(hub);
        });
        EXPECT_TRUE(aboutSeen);
    }
}

TEST_F(HubTest, EachOperationButtonOpensAFreshDialogModalOverTheHub)
{
    constexpr struct {
        int button;
        const char* caption;
    } kCases[] = {
        {IDC_HUB_SPLIT, "Split - Quorvane Partwright"},
        {IDC_HUB_JOIN, "Join - Quorvane Partwright"},
        {IDC_HUB_COMPARE, "Compare - Quorvane Partwright"},
        {IDC_HUB_CHECKSUM, "Checksum - Quorvane Partwright"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.caption);
        CPartwrightDlg hub;
        int seen = 0;
        // Queues the visit to the coming dialog, then clicks. The visit closes the dialog with
        // Escape, which lets the click return.
        const auto openAndClose = [&] {
            QTimer::singleShot(0, [&] {
                QWidget* opened = nullptr;
                // Leaving early keeps seen below 2, and the check after the loop reports it.
                if (!WaitFor([&] { return (opened = FindTopLevel(c.caption)) != nullptr; }))
                    return;
                ++seen;
                EXPECT_EQ(opened->windowModality(), Qt::WindowModal);
                // Every opening starts afresh: what was typed last time is gone.
                auto* field = opened->findChild<QLineEdit*>();
                EXPECT_EQ(field->text(), "");
                // Leaves a text behind for the second opening to find, should a dialog or its
                // contents be kept.
                field->setText("typed");
                QTest::keyClick(opened, Qt::Key_Escape);
            });
            ClickButton(hub, c.button);
        };
        RunModal(hub, [&] {
            openAndClose();
            openAndClose();
            hub.EndDialog(IDOK);
        });
        EXPECT_EQ(seen, 2);
    }
}

TEST_F(HubTest, LinkTurnsHotOnEntryAndOpensOnlyOnAPlainLeftClick)
{
    UrlCatcher catcher;
    CPartwrightDlg hub;
    ASSERT_TRUE(hub.Create());
    QWidget* window = hub.GetWindow();
    const QPoint link = Centre(hub, IDC_LINK);
    // The link has two colours: blue 170 at rest and blue 255 while hot.
    EXPECT_EQ(LinkColour(hub), QColor(0, 0, 170));

    QTest::mouseMove(window, link);
    EXPECT_TRUE(WaitFor([&] { return hub.Link().IsHot(); }));
    EXPECT_EQ(LinkColour(hub), QColor(0, 0, 255));
    // The override cursor belongs to the whole application and is null when none is set, hence the
    // check before its shape is read.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);

    // Three clicks that must open nothing: two on the link with a modifier held, and a plain one
    // beside it.
    QTest::mouseClick(window, Qt::LeftButton, Qt::ShiftModifier, link);
    QTest::mouseClick(window, Qt::LeftButton, Qt::ControlModifier, link);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_TRUE(catcher.opened.empty());
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, link);
    // Comparing the whole list also proves that the link opened once, with exactly the address its
    // label shows.
    EXPECT_EQ(catcher.opened, std::vector<QString>{Control<QLabel>(hub, IDC_LINK)->text()});

    QTest::mouseMove(window, QPoint(2, 2));
    EXPECT_TRUE(WaitFor([&] { return !hub.Link().IsHot(); }));
    EXPECT_EQ(LinkColour(hub), QColor(0, 0, 170));
    // Null again means that each override set on entry was taken back; one left over would still
    // be returned here.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    hub.EndDialog(IDCANCEL);
}

TEST_F(HubTest, AboutBoxShowsNameVersionAndItsOwnLink)
{
    // The second round would show a hot flag or colour left over from the first, which closes its
    // box with the pointer on the link.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        CAboutDlg about;
        ASSERT_TRUE(about.Create());
        EXPECT_EQ(about.GetWindow()->windowTitle(), "About - Quorvane Partwright");
        EXPECT_FALSE(about.Link().IsHot());
        EXPECT_EQ(LinkColour(about), QColor(0, 0, 170));
        EXPECT_EQ(about.GetWindow()->focusWidget(), Control(about, IDOK));
        bool versionShown = false;
        for (QLabel* label : about.GetWindow()->findChildren<QLabel*>())
            versionShown |= label->text() == "Quorvane Partwright, Version " PARTWRIGHT_VERSION;
        EXPECT_TRUE(versionShown);
        // Starts away from the link, so that the next move enters it even if the pointer rested
        // there in the round before.
        QTest::mouseMove(about.GetWindow(), QPoint(1, 1));
        QTest::mouseMove(about.GetWindow(), Centre(about, IDC_LINK));
        EXPECT_TRUE(WaitFor([&] { return about.Link().IsHot(); }));
        ClickButton(about, IDOK);
        EXPECT_FALSE(about.GetWindow()->isVisible());
    }
    // Both rounds close the box while its link is hot, with no move off it to restore the cursor,
    // so it is reset here before other tests run.
    SetClassCursor(false);
}

#include "HubTest.moc"
