/*
 * Drives the join dialog through its controls: a test fills the source list, sets a selection or a
 * destination, clicks a button or presses a key, and then compares the list, the selection, the
 * enabled buttons or the message boxes. The fixture works on the list as a Qt widget, so a test
 * can start from a known list without going through the file chooser. A reply to a chooser or to
 * the prompt of a refused start is queued before the click that opens it, while the end-to-end
 * test answers the join's boxes after its click. The table tests call Renew() before each case.
 */
#include "join/JoinDlg.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiSupport.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QWidget>

using namespace testing_support;

namespace {

class JoinDialogTest : public DialogTest<CJoinDlg> {
protected:
    QListWidget* List() const { return Control<QListWidget>(dialog, IDC_JOIN_SOURCES); }

    // Reads the rows from top to bottom, so comparing the result checks the order as well as the
    // names. An empty list gives an empty vector.
    std::vector<std::string> Items() const
    {
        std::vector<std::string> items;
        for (int row = 0; row < List()->count(); ++row)
            items.push_back(List()->item(row)->text().toStdString());
        return items;
    }

    // Replaces the rows in the widget itself. No chooser runs, so the start button stays disabled
    // and a test that wants to click it has to enable it first.
    void Fill(const std::vector<std::string>& items)
    {
        List()->clear();
        for (const std::string& item : items)
            List()->addItem(QString::fromStdString(item));
    }
};

} // namespace

TEST_F(JoinDialogTest, ListOperationsFollowTheSelection)
{
    // Rows count from 0, and -1 means no selection. Moving up from row 1 turns a, b, c into b, a,
    // c, and the selection follows b to row 0. Deleting row 0 leaves row 0 selected, now holding
    // b, but deleting the last row leaves nothing selected.
    const struct {
        const char* label;
        int button;
        int selected;
        std::vector<std::string> items;
        int selectedAfter;
    } kCases[] = {
        {"up on the first", IDC_JOIN_MOVE_UP, 0, {"a", "b", "c"}, 0},
        {"up with nothing selected", IDC_JOIN_MOVE_UP, -1, {"a", "b", "c"}, -1},
        {"up on the second", IDC_JOIN_MOVE_UP, 1, {"b", "a", "c"}, 0},
        {"down on the last", IDC_JOIN_MOVE_DOWN, 2, {"a", "b", "c"}, 2},
        {"down with nothing selected", IDC_JOIN_MOVE_DOWN, -1, {"a", "b", "c"}, -1},
        {"down on the first", IDC_JOIN_MOVE_DOWN, 0, {"b", "a", "c"}, 1},
        {"delete the last", IDC_JOIN_DELETE, 2, {"a", "b"}, -1},
        {"delete the first", IDC_JOIN_DELETE, 0, {"b", "c"}, 0},
        {"delete with nothing selected", IDC_JOIN_DELETE, -1, {"a", "b", "c"}, -1},
        {"delete all", IDC_JOIN_DELETE_ALL, 1, {}, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        Renew();
        Fill({"a", "b", "c"});
        // This has to follow Fill(), because clearing the list drops the selection.
        dialog.SetCurSel(IDC_JOIN_SOURCES, c.selected);
        ClickButton(dialog, c.button);
        EXPECT_EQ(Items(), c.items);
        EXPECT_EQ(dialog.GetCurSel(IDC_JOIN_SOURCES), c.selectedAfter);
    }
    // Two moves down take the first item to the end; a third changes nothing.
    Fill({"a", "b", "c"});
    dialog.SetCurSel(IDC_JOIN_SOURCES, 0);
    // The list goes from a, b, c to b, a, c and then b, c, a, with the selection on rows 1 and 2.
    // The third press finds the item on the last row.
    for (int press = 0; press < 3; ++press)
        ClickButton(dialog, IDC_JOIN_MOVE_DOWN);
    EXPECT_EQ(Items(), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(dialog.GetCurSel(IDC_JOIN_SOURCES), 2);
}

TEST_F(JoinDialogTest, ChoosersEnableDstFileThenStartJoin)
{
    for (const char* name : {"movie.avi.0010", "movie.avi.0002", "movie.avi.0001"})
        WriteFile(dir / name, name);
    EXPECT_FALSE(dialog.IsDlgItemEnabled(IDC_JOIN_DST_FILE));
    EXPECT_FALSE(dialog.IsDlgItemEnabled(IDC_JOIN_START));

    // The chooser is modal, so its answer must be waiting before the click that opens it.
    CancelChooserSoon();
    ClickButton(dialog, IDC_JOIN_SELECT_FILES);
    EXPECT_FALSE(dialog.IsDlgItemEnabled(IDC_JOIN_DST_FILE));

    // The parts are chosen as 10, 2, 1 and must be listed as 1, 2, 10, so the dialog cannot simply
    // keep the order of choice.
    ChooseSoon({dir / "movie.avi.0010", dir / "movie.avi.0002", dir / "movie.avi.0001"});
    ClickButton(dialog, IDC_JOIN_SELECT_FILES);
    EXPECT_EQ(Items(), (std::vector<std::string>{dir / "movie.avi.0001", dir / "movie.avi.0002",
                                                 dir / "movie.avi.0010"}));
    EXPECT_TRUE(dialog.IsDlgItemEnabled(IDC_JOIN_DST_FILE));
    EXPECT_FALSE(dialog.IsDlgItemEnabled(IDC_JOIN_START));

    // The destination is the second step: choosing it fills in the text and enables the start
    // button.
    ChooseSoon({dir / "movie.avi"});
    ClickButton(dialog, IDC_JOIN_DST_FILE);
    EXPECT_EQ(dialog.GetDlgItemText(IDC_JOIN_DESTINATION), dir / "movie.avi");
    EXPECT_TRUE(dialog.IsDlgItemEnabled(IDC_JOIN_START));

    // Emptying the list disables nothing.
    ClickButton(dialog, IDC_JOIN_DELETE_ALL);
    EXPECT_TRUE(dialog.IsDlgItemEnabled(IDC_JOIN_DST_FILE));
    EXPECT_TRUE(dialog.IsDlgItemEnabled(IDC_JOIN_START));
}

TEST_F(JoinDialogTest, StartJoinChecksTheListFirstThenTheDestination)
{
    // With both fields empty only the list is reported, which shows that it is checked first. The
    // second case has a source and so gets as far as the destination.
    const struct {
        const char* label;
        std::vector<std::string> items;
        std::string destination;
        const char* text;
    } kCases[] = {
        {"both empty", {}, "", "Source file list is empty!"},
        {"no destination", {"a"}, "", "Destination file name is empty!"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        Renew();
        // A click on a disabled button does nothing, and no chooser has run here to enable this
        // one.
        dialog.EnableDlgItem(IDC_JOIN_START, true);
        Fill(c.items);
        dialog.SetDlgItemText(IDC_JOIN_DESTINATION, c.destination);
        std::vector<SeenBox> seen;
        AnswerSoon(QMessageBox::Ok, seen);
        ClickButton(dialog, IDC_JOIN_START);
        // Comparing the whole vector also shows that one box appeared and no second one.
        EXPECT_EQ(seen, std::vector<SeenBox>{InfoBox(c.text, "Prompt")});
    }
}

TEST_F(JoinDialogTest, JoinsTheListedFilesEndToEnd)
{
    WriteFile(dir / "a", "left ");
    WriteFile(dir / "b", "right");
    // Listing a twice makes 3 sources of 5 bytes each, the 15 bytes named in the question below.
    Fill({dir / "a", dir / "b", dir / "a"});
    Control<QLineEdit>(dialog, IDC_JOIN_DESTINATION)->setText(QString::fromStdString(dir / "out"));
    dialog.EnableDlgItem(IDC_JOIN_START, true);
    ClickButton(dialog, IDC_JOIN_START);
    // The boxes are answered in the order the join shows them. The output is read after the
    // success box, when the copy is complete.
    EXPECT_EQ(AnswerBox(QMessageBox::Ok), JoinQuestion(3, 15));
    EXPECT_EQ(AnswerBox(QMessageBox::Ok), InfoBox("Succeed in joining the files!", "Prompt"));
    EXPECT_EQ(ReadFile(dir / "out"), "left rightleft ");
}

TEST_F(JoinDialogTest, KeysMoveTheSelectionWithTheFocus)
{
    // In the last four cases nothing is selected but the focus frame is on row 0. Down therefore
    // goes to row 1, and Up selects row 0.
    constexpr struct {
        const char* label;
        int selected;
        Qt::Key key;
        int selectedAfter;
    } kCases[] = {
        {"home from the last", 2, Qt::Key_Home, 0},
        {"end from the first", 0, Qt::Key_End, 2},
        {"down from the first", 0, Qt::Key_Down, 1},
        {"up from the last", 2, Qt::Key_Up, 1},
        {"up on the first", 0, Qt::Key_Up, 0},
        {"down on the last", 2, Qt::Key_Down, 2},
        {"home with nothing selected", -1, Qt::Key_Home, 0},
        {"end with nothing selected", -1, Qt::Key_End, 2},
        {"down with nothing selected", -1, Qt::Key_Down, 1},
        {"up with nothing selected", -1, Qt::Key_Up, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        Renew();
        dialog.GetWindow()->activateWindow();
        // Keyboard focus needs an active window, so the case cannot go on without one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.GetWindow()));
        Fill({"a", "b", "c"});
        dialog.SetCurSel(IDC_JOIN_SOURCES, c.selected);
        // Tabbing in puts the focus frame on the first item without selecting it.
        Control(dialog, IDC_JOIN_DESTINATION)->setFocus(Qt::TabFocusReason);
        // The focus was moved away first so that the list gains it here. Setting the focus on a
        // widget that already has it sends no focus event.
        List()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(List(), c.key);
        EXPECT_EQ(dialog.GetCurSel(IDC_JOIN_SOURCES), c.selectedAfter);
        // Qt keeps the current row and the selection apart, so both are checked.
        EXPECT_EQ(List()->currentRow(), c.selectedAfter);
    }
    // The key's selection is the one the buttons act on.
    Fill({"a", "b", "c"});
    dialog.SetCurSel(IDC_JOIN_SOURCES, -1);
    Control(dialog, IDC_JOIN_DESTINATION)->setFocus(Qt::TabFocusReason);
    List()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(List(), Qt::Key_Home);
    // Home has selected a on row 0, so the button moves a to row 1.
    ClickButton(dialog, IDC_JOIN_MOVE_DOWN);
    EXPECT_EQ(Items(), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(dialog.GetCurSel(IDC_JOIN_SOURCES), 1);
}
