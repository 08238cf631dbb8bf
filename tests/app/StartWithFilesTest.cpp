// The program started with files: the operation's dialog opens filled as its
// choosers would fill it.

#include "app/CommandLine.h"
#include "app/PartwrightApp.h"
#include "checksum/ChecksumDlg.h"
#include "compare/CompareDlg.h"
#include "join/JoinDlg.h"
#include "split/SplitDlg.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <map>

using namespace testing_support;

namespace {

// What a person sees of each numbered control: its text (a list's items),
// and whether it is enabled.
std::map<int, std::string> Snapshot(const QWidget* window)
{
    // Keyed by the control's number, so two snapshots can be compared with == whatever order the
    // widgets were found in.
    std::map<int, std::string> seen;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        bool numbered = false;
        // toInt clears numbered when the name is no number. This leaves out widgets without a
        // numeric name, such as the inner parts of Qt's own controls.
        const int id = widget->objectName().toInt(&numbered);
        if (!numbered)
            continue;
        // Stays empty for a kind of control not asked about below, which is then compared by its
        // enabled state alone.
        std::string text;
        if (const auto* field = qobject_cast<const QLineEdit*>(widget))
            text = field->text().toStdString();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            text = button->text().toStdString();
        else if (const auto* combo = qobject_cast<const QComboBox*>(widget))
            text = combo->currentText().toStdString();
        else if (const auto* list = qobject_cast<const QListWidget*>(widget))
            for (int row = 0; row < list->count(); ++row)
                text += list->item(row)->text().toStdString() + "\n";
        // The state becomes part of the text, so one comparison covers both. Tests look for this
        // exact suffix.
        seen[id] = text + (widget->isEnabled() ? "" : " (disabled)");
    }
    return seen;
}

// Starts the program's window as the command line asks, and gives what the
// window of that caption showed once it opened; Escape then closes it.
std::optional<std::map<int, std::string>> OpenedWith(const std::vector<std::string>& arguments, const QString& caption)
{
    // Stays empty when the window never opens, which lets the caller tell that from a window
    // without controls.
    std::optional<std::map<int, std::string>> seen;
    // Queued before InitInstance, because the timer can fire only once an event loop runs. The
    // callback holds references to this function's variables, so it has to run before the function
    // returns.
    QTimer::singleShot(0, [&] {
        QWidget* opened = nullptr;
        // The condition stores the window it finds, so the pointer is ready for use once the wait
        // succeeds.
        if (!WaitFor([&] { return (opened = FindTopLevel(caption)) != nullptr; }))
            return;
        // Read before Escape, as the controls may be gone once the window has closed.
        seen = Snapshot(opened);
        QTest::keyClick(opened, Qt::Key_Escape);
    });
    CPartwrightApp().InitInstance(ParseCommandLine(arguments));
    // A window left open here could be found by its caption in the next case and be mistaken for
    // the new one.
    EXPECT_TRUE(VisibleTopLevels().empty());
    return seen;
}

// A dialog filled by a person through its choosers, each given paths confirmed in turn.
template <typename Dialog>
std::map<int, std::string> FilledByChoosers(const std::vector<std::pair<int, std::vector<std::string>>>& choices)
{
    Dialog dialog;
    EXPECT_TRUE(dialog.Create());
    for (const auto& [button, paths] : choices) {
        // The answer is arranged before the click that opens the chooser. Choices are made in the
        // order of the list, so a case can pick sources first and a destination after them.
        ChooseSoon(paths);
        ClickButton(dialog, button);
    }
    std::map<int, std::string> seen = Snapshot(dialog.GetWindow());
    dialog.EndDialog(IDCANCEL);
    return seen;
}

class StartWithFilesTest : public UiTest {
protected:
    void SetUp() override
    {
        // The names set up the situations for join: m.avi does not exist, so the set's joined name
        // is free, while n.avi does exist, so that of n.avi.0001 is taken.
        for (const char* name : {"a.bin", "b.bin", "m.avi.0001", "m.avi.0002", "m.avi.0003", "n.avi", "n.avi.0001",
                                 "p.001", "p.002"})
            WriteFile(dir / name, name);
        // Another file manager's list of the set p.001, p.002, naming a file that would be hidden.
        WriteFile(dir / "p.crc", "filename=.bash_login\nsize=10\ncrc32=00000000\n");
    }

    TempDir dir;
};

} // namespace

// Runs each case twice, once from the command line and once by hand through the choosers, and
// expects every numbered control to show the same text and state.
TEST_F(StartWithFilesTest, EachOptionOpensItsDialogFilledAsItsChoosersFillIt)
{
    const struct {
        const char* label;
        std::vector<std::string> arguments;
        const char* caption;
        // A function, not a finished snapshot, so that the dialog is opened in the case's own turn
        // and not while the table is being built.
        std::function<std::map<int, std::string>()> byChoosers;
        // Fields that must hold these texts, and buttons that must be enabled.
        std::map<int, std::string> fields;
        // Left empty where a case has no more to say than the comparison of the two snapshots.
        std::vector<int> enabled;
    } kCases[] = {
        {"split", {"--split", dir / "a.bin"}, "Split - Quorvane Partwright",
         [&] { return FilledByChoosers<CSplitDlg>({{IDC_SPLIT_BROWSE_INPUT, {dir / "a.bin"}}}); },
         {{IDC_SPLIT_INPUT_FILE, dir / "a.bin"}, {IDC_SPLIT_OUTPUT_DIR, dir / ""}},
         {IDC_SPLIT_OUTPUT_DIR, IDC_SPLIT_BROWSE_OUTPUT, IDC_SPLIT_START}},
        {"split without a file, as a launcher starts it", {"--split"}, "Split - Quorvane Partwright",
         [&] { return FilledByChoosers<CSplitDlg>({}); }, {{IDC_SPLIT_INPUT_FILE, ""}}, {}},
        {"join, one part bringing its siblings and a free name", {"--join", dir / "m.avi.0002"},
         "Join - Quorvane Partwright",
         [&] {
             // By hand all three parts and the destination have to be chosen, while the command
             // line named only m.avi.0002. Equal snapshots thus show that the program found the
             // siblings and the free name by itself.
             return FilledByChoosers<CJoinDlg>(
                 {{IDC_JOIN_SELECT_FILES, {dir / "m.avi.0001", dir / "m.avi.0002", dir / "m.avi.0003"}},
                  {IDC_JOIN_DST_FILE, {dir / "m.avi"}}});
         },
         {{IDC_JOIN_DESTINATION, dir / "m.avi"}}, {IDC_JOIN_DST_FILE, IDC_JOIN_START}},
        {"join, one part whose joined name is taken", {"--join", dir / "n.avi.0001"}, "Join - Quorvane Partwright",
         [&] { return FilledByChoosers<CJoinDlg>({{IDC_JOIN_SELECT_FILES, {dir / "n.avi.0001"}}}); },
         {{IDC_JOIN_DESTINATION, ""}}, {IDC_JOIN_DST_FILE}},
        {"join, one part whose list names a hidden file to join into", {"--join", dir / "p.002"},
         "Join - Quorvane Partwright",
         [&] { return FilledByChoosers<CJoinDlg>({{IDC_JOIN_SELECT_FILES, {dir / "p.001", dir / "p.002"}}}); },
         {{IDC_JOIN_DESTINATION, ""}}, {IDC_JOIN_DST_FILE}},
        {"join, the files given", {"--join", dir / "b.bin", dir / "a.bin"}, "Join - Quorvane Partwright",
         [&] { return FilledByChoosers<CJoinDlg>({{IDC_JOIN_SELECT_FILES, {dir / "b.bin", dir / "a.bin"}}}); },
         {{IDC_JOIN_DESTINATION, ""}}, {IDC_JOIN_DST_FILE}},
        {"compare", {"--compare", dir / "b.bin", dir / "a.bin"}, "Compare - Quorvane Partwright",
         [&] {
             return FilledByChoosers<CCompareDlg>(
                 {{IDC_COMPARE_BROWSE_FIRST, {dir / "b.bin"}}, {IDC_COMPARE_BROWSE_SECOND, {dir / "a.bin"}}});
         },
         {{IDC_COMPARE_FIRST_FILE, dir / "b.bin"}, {IDC_COMPARE_SECOND_FILE, dir / "a.bin"}},
         {IDC_COMPARE_BROWSE_SECOND, IDC_COMPARE_START}},
        {"checksum", {"--checksum", dir / "a.bin"}, "Checksum - Quorvane Partwright",
         [&] { return FilledByChoosers<CChecksumDlg>({{IDC_CHECKSUM_BROWSE, {dir / "a.bin"}}}); },
         {{IDC_CHECKSUM_FILE, dir / "a.bin"}, {IDC_CHECKSUM_DIGEST, ""}}, {IDC_CHECKSUM_START}},
        {"checksum of several files", {"--checksum", dir / "b.bin", dir / "a.bin"}, "Checksum - Quorvane Partwright",
         [&] { return FilledByChoosers<CChecksumDlg>({{IDC_CHECKSUM_BROWSE, {dir / "b.bin", dir / "a.bin"}}}); },
         {{IDC_CHECKSUM_FILE, "2 files: " + (dir / "b.bin") + ", " + (dir / "a.bin")}}, {IDC_CHECKSUM_START}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        const std::optional<std::map<int, std::string>> opened = OpenedWith(c.arguments, c.caption);
        // Ends the test before the empty optional would be read below.
        ASSERT_TRUE(opened.has_value()) << "no window " << c.caption;
        // Equality alone would also hold if both ways left the dialog empty, so the fields and
        // buttons are checked against fixed values afterwards.
        EXPECT_EQ(*opened, c.byChoosers());
        for (const auto& [id, text] : c.fields)
            EXPECT_EQ(opened->at(id), text) << id;
        // at throws for a number the window does not have, so a missing control fails the test,
        // where operator[] would add an empty entry and pass as enabled.
        for (const int id : c.enabled)
            EXPECT_FALSE(opened->at(id).ends_with("(disabled)")) << id;
    }
}

TEST_F(StartWithFilesTest, SplitOpensWithThePartSizeOrTheNumberOfPartsAsked)
{
    const struct {
        const char* label;
        std::vector<std::string> arguments;
        // The text of the size field. A preset is shown in the largest unit that gives a whole
        // number: the CD's 737280000 bytes are 720000 KBytes, while 4294967295 is odd and can only
        // be shown in bytes.
        const char* size;
        const char* unit;
        const char* preset;
        // Empty when no number of parts was asked for.
        const char* parts;
        // Covers the size and its unit together: both are disabled when a preset or a number of
        // parts decides the size.
        bool sizeEnabled;
    } kCases[] = {
        {"as always", {"--split", dir / "a.bin"}, "1", "MBytes", "Size as typed", "", true},
        {"a size in KBytes", {"--split", dir / "a.bin", "--size", "640K"}, "640", "KBytes", "Size as typed", "", true},
        {"a size in bytes", {"--split", dir / "a.bin", "--size", "3"}, "3", " Bytes", "Size as typed", "", true},
        {"the largest file on FAT32", {"--split", dir / "a.bin", "--size", "fat32"}, "4294967295", " Bytes",
         "Largest file on FAT32", "", false},
        {"a CD", {"--split", dir / "a.bin", "--size", "cd"}, "720000", "KBytes", "CD 700 MB", "", false},
        {"four equal parts", {"--split", dir / "a.bin", "--parts", "4"}, "1", "MBytes", "Size as typed", "4", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        const std::optional<std::map<int, std::string>> opened = OpenedWith(c.arguments, "Split - Quorvane Partwright");
        ASSERT_TRUE(opened.has_value());
        const std::string disabled = c.sizeEnabled ? "" : " (disabled)";
        EXPECT_EQ(opened->at(IDC_SPLIT_SIZE), c.size + disabled);
        EXPECT_EQ(opened->at(IDC_SPLIT_UNIT), c.unit + disabled);
        // The preset is disabled only by a number of parts. With a preset chosen the box stays
        // enabled, so another one, or a typed size, can still be picked.
        EXPECT_EQ(opened->at(IDC_SPLIT_PRESET), std::string(c.preset) + (*c.parts != 0 ? " (disabled)" : ""));
        // Compared without the suffix, so the field for the parts has to be enabled in every case,
        // also beside a preset.
        EXPECT_EQ(opened->at(IDC_SPLIT_PARTS), c.parts);
        EXPECT_EQ(opened->at(IDC_SPLIT_INPUT_FILE), dir / "a.bin");
        // Nothing starts before Start.
        EXPECT_FALSE(Exists(dir / "a.bin.0001"));
    }
}

TEST_F(StartWithFilesTest, ChecksumWritesTheListNamedWithoutAChooserAndCheckNamesTheFilesNotInIt)
{
    const std::string list = dir / "sums.md5";
    // Collects the result boxes of both runs, the first at index 0 and the second at index 1.
    std::vector<std::string> boxes;
    // Starts as true so that the first run, which expects false, passes only if the box was really
    // read.
    bool ticked = true;
    // Opens the window as the arguments ask, presses Start, answers the result box and closes it.
    const auto run = [&](const std::vector<std::string>& arguments) {
        QTimer::singleShot(0, [&] {
            QWidget* opened = nullptr;
            if (!WaitFor([&] { return (opened = FindTopLevel("Checksum - Quorvane Partwright")) != nullptr; }))
                return;
            // Read before Start is pressed, so it shows what the command line set and not what the
            // run may have changed.
            ticked = opened->findChild<QAbstractButton*>(QString::number(IDC_CHECKSUM_REPORT_UNLISTED))->isChecked();
            auto* start = opened->findChild<QAbstractButton*>(QString::number(IDC_CHECKSUM_START));
            Click(start);
            boxes.push_back(AnswerBox(QMessageBox::Ok).text);
            // Start is enabled again once the run is over; Escape is sent only then, so that it
            // closes an idle window.
            EXPECT_TRUE(WaitFor([&] { return start->isEnabled(); }));
            QTest::keyClick(opened, Qt::Key_Escape);
        });
        CPartwrightApp().InitInstance(ParseCommandLine(arguments));
    };
    run({"--checksum", dir / "a.bin", dir / "b.bin", "--output", list});
    EXPECT_FALSE(ticked);
    // md5sum resolves the names in the list from its working directory, hence the cd. With
    // --strict a badly formed line also gives a failing exit status, so the list has to be
    // readable by another program, not just by this one.
    EXPECT_EQ(Shell("cd '" + dir.path().string() + "' && md5sum --strict --quiet -c sums.md5"), 0);
    const std::string lines = ReadFile(list);
    // Two files make exactly two lines, with no heading or comment among them.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
    // Checked before the second run adds its own box.
    EXPECT_EQ(boxes, std::vector<std::string>{"2 files were written into the checksum list " + list + "."});
    run({"--check", list, "--report-unlisted"});
    EXPECT_TRUE(ticked);
    // Ends the test before boxes[1] is read if the second box never came.
    ASSERT_EQ(boxes.size(), 2u);
    // The text stops before the number of unlisted files, so adding a file to the fixture does not
    // break it.
    EXPECT_TRUE(boxes[1].starts_with("2 of 2 files match.\nDamaged: 0. Missing: 0. Could not be read: 0. "
                                     "Not in the list: "))
        << boxes[1];
    // The line breaks on both sides make this a line of its own for n.avi, which differs from the
    // summary's count that begins with the same words.
    EXPECT_NE(boxes[1].find("\nNot in the list: n.avi\n"), std::string::npos) << boxes[1];
}

TEST_F(StartWithFilesTest, OnePartBringsEveryPartInOrder)
{
    // No option is given: a single file named like a part is enough to open the join dialog.
    const std::optional<std::map<int, std::string>> opened =
        OpenedWith({dir / "m.avi.0003"}, "Join - Quorvane Partwright");
    ASSERT_TRUE(opened.has_value());
    // Snapshot ends each row with a line break. Part 3 was the one given, yet the rows have to
    // follow the part numbers, since the order of the sources is the order they are joined in.
    EXPECT_EQ(opened->at(IDC_JOIN_SOURCES),
              dir / "m.avi.0001" + "\n" + dir / "m.avi.0002" + "\n" + dir / "m.avi.0003" + "\n");
}

TEST_F(StartWithFilesTest, WrongArgumentsShowOneBoxAndNoWindow)
{
    std::vector<SeenBox> seen;
    // Arranged before InitInstance, since the box waits for an answer and nothing after that call
    // could give one.
    AnswerSoon(QMessageBox::Ok, seen);
    CPartwrightApp().InitInstance(ParseCommandLine({"--compare", dir / "a.bin"}));
    // One box only, and its entry must exist before seen[0] is read.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "--compare takes two files, or none.\n\n" + UsageText());
    EXPECT_EQ(seen[0].caption, "Error");
    EXPECT_EQ(seen[0].icon, QMessageBox::Warning);
    // The box is all that a wrong command line shows; no dialog may be left behind it.
    EXPECT_TRUE(VisibleTopLevels().empty());
}
