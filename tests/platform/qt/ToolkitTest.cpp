// What the toolkit under the dialogs must not bring with it: its own command
// line options, settings files, hidden files kept out of the choosers, a
// chooser that blocks every window, or its own rule for the default button.

#include "checksum/ChecksumDlg.h"
#include "compare/CompareDlg.h"
#include "join/JoinDlg.h"
#include "split/SplitDlg.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QListView>
#include <QStyle>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace testing_support;

namespace {

class ToolkitTest : public UiTest {
protected:
    TempDir dir;
};

// The names the chooser lists in the folder it shows.
QStringList Listed(QFileDialog* chooser)
{
    QStringList names;
    // Looked up by the object name the toolkit's own file dialog gives its list; without such a
    // list the result is simply empty.
    if (auto* view = chooser->findChild<QListView*>("listView")) {
        // The view's root is the folder on show, so only its direct entries are read. They load in
        // the background, so a caller has to ask again until the names it awaits are there.
        const QModelIndex folder = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(folder); ++row)
            names << view->model()->index(row, 0, folder).data().toString();
    }
    return names;
}

} // namespace

TEST_F(ToolkitTest, AJobsResultBoxCanBeAnsweredWhileAChooserIsOpen)
{
    WriteFile(dir / "abc", "abc");
    CChecksumDlg dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.SetDlgItemText(IDC_CHECKSUM_FILE, dir / "abc");
    dialog.EnableDlgItem(IDC_CHECKSUM_START, true);
    ClickButton(dialog, IDC_CHECKSUM_START);
    QMessageBox* result = nullptr;
    // The predicate stores the box as it finds it, so result is set once the wait succeeds. The
    // box stays open from here, to be answered from inside the chooser.
    ASSERT_TRUE(WaitFor([&] { return (result = VisibleBox("Succeed in calculating the checksum!")) != nullptr; }));
    // The job holds its file until its box is answered.
    bool answered = false;
    // Runs inside the chooser's own event loop, while the click on the browse button has not yet
    // returned. Rejecting the chooser at the end is what lets that click return.
    OnChooserSoon([&](QFileDialog* chooser) {
        ClickThroughWindow(result->button(QMessageBox::Ok));
        // A freed file shows that the answer reached the job, not just that the button was
        // clicked. After 2000 milliseconds the wait gives up, so a blocked box fails the test and
        // does not hang it.
        answered = WaitFor([&] { return IsFree(dir / "abc"); }, 2000);
        chooser->reject();
    });
    ClickButton(dialog, IDC_CHECKSUM_BROWSE);
    EXPECT_TRUE(answered);
    if (!answered)
        AnswerBox(QMessageBox::Ok);
    EXPECT_TRUE(WaitFor([&] { return dialog.IsDlgItemEnabled(IDC_CHECKSUM_START); }));
    dialog.EndDialog(IDOK);
}

TEST_F(ToolkitTest, ChoosersListHiddenFilesAndFolders)
{
    WriteFile(dir / ".profile", "x");
    WriteFile(dir / "plain", "x");
    std::filesystem::create_directory(dir / ".config");
    std::filesystem::create_directory(dir / "folder");
    const struct {
        const char* label;
        int browseId;
        const char* plain;
        const char* hidden;
    } kCases[] = {
        {"file chooser", IDC_SPLIT_BROWSE_INPUT, "plain", ".profile"},
        {"folder chooser", IDC_SPLIT_BROWSE_OUTPUT, "folder", ".config"},
    };
    CSplitDlg dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.EnableDlgItem(IDC_SPLIT_BROWSE_OUTPUT, true);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        QStringList listed;
        OnChooserSoon([&](QFileDialog* chooser) {
            chooser->setDirectory(QString::fromStdString(dir.path().string()));
            // The plain entry serves as the sign that the folder has been read; listed keeps the
            // last reading and is checked for both names after the chooser has closed.
            WaitFor([&] { return (listed = Listed(chooser)).contains(c.plain); });
            chooser->reject();
        });
        ClickButton(dialog, c.browseId);
        EXPECT_TRUE(listed.contains(c.plain)) << listed.join(' ').toStdString();
        EXPECT_TRUE(listed.contains(c.hidden)) << listed.join(' ').toStdString();
    }
    dialog.EndDialog(IDCANCEL);
}

TEST_F(ToolkitTest, AChooserLeavesNoSettingsFileBehind)
{
    // The test program points the user's configuration folder at a folder of its own.
    const std::filesystem::path config = qEnvironmentVariable("XDG_CONFIG_HOME").toStdString();
    ASSERT_FALSE(config.empty());
    ASSERT_TRUE(std::filesystem::is_empty(config));
    WriteFile(dir / "abc", "abc");
    {
        // In a scope of its own, so that the dialog is gone before the folder is looked at and
        // anything written on closing is seen.
        CChecksumDlg dialog;
        ASSERT_TRUE(dialog.Create());
        ChooseSoon({dir / "abc"});
        ClickButton(dialog, IDC_CHECKSUM_BROWSE);
        EXPECT_EQ(dialog.GetDlgItemText(IDC_CHECKSUM_FILE), dir / "abc");
        dialog.EndDialog(IDOK);
    }
    EXPECT_TRUE(std::filesystem::is_empty(config));
}

TEST_F(ToolkitTest, EnterPressesTheFirstDefaultButtonOfTheTemplateAndADisabledOneDoesNothing)
{
    // complaint is the first box Start shows in an empty dialog, so seeing it proves that Enter
    // reached this Start and no other button.
    const struct {
        const char* label;
        std::function<std::unique_ptr<COperationDlg>()> make;
        int fieldId;
        int startId;
        const char* complaint;
    } kCases[] = {
        {"split", [] { return std::make_unique<CSplitDlg>(); }, IDC_SPLIT_INPUT_FILE, IDC_SPLIT_START,
         "Your input file name is empty!"},
        {"join", [] { return std::make_unique<CJoinDlg>(); }, IDC_JOIN_DESTINATION, IDC_JOIN_START,
         "Source file list is empty!"},
        {"compare", [] { return std::make_unique<CCompareDlg>(); }, IDC_COMPARE_FIRST_FILE, IDC_COMPARE_START,
         "First file is empty!"},
        {"checksum", [] { return std::make_unique<CChecksumDlg>(); }, IDC_CHECKSUM_FILE, IDC_CHECKSUM_START,
         "Your file name is incorrect!"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        const std::unique_ptr<COperationDlg> dialog = c.make();
        ASSERT_TRUE(dialog->Create());
        QWidget* field = Control(*dialog, c.fieldId);

        QTest::keyClick(field, Qt::Key_Return);
        QTest::qWait(20);
        EXPECT_TRUE(dialog->GetWindow()->isVisible());
        EXPECT_EQ(VisibleTopLevels().size(), 1u) << "a disabled Start does nothing";

        dialog->EnableDlgItem(c.startId, true);
        std::vector<SeenBox> seen;
        // Queued before the key press, which does not return until the box it opens is answered.
        AnswerSoon(QMessageBox::Ok, seen);
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen.front().text, c.complaint);
        EXPECT_TRUE(dialog->GetWindow()->isVisible());
        dialog->EndDialog(IDCANCEL);
    }
}

// Run by the next test in a process of its own, started with the toolkit's
// options on its command line: writes what the program looks like.
TEST(ToolkitOptionsTest, DISABLED_Report)
{
    // The stream is a temporary, closed at the end of the statement, so the report is complete
    // when the test ends. Its form is three words: platform, direction, style.
    std::ofstream(std::getenv("PARTWRIGHT_TEST_REPORT"))
        << QGuiApplication::platformName().toStdString() << ' '
        << (QGuiApplication::layoutDirection() == Qt::RightToLeft ? "mirrored" : "unmirrored") << ' '
        << QApplication::style()->name().toStdString();
}

TEST_F(ToolkitTest, TheToolkitsCommandLineOptionsAreIgnored)
{
    const std::string report = dir / "report";
    const pid_t child = ::fork();
    // The child replaces itself with this same test program, so the options go through its real
    // start-up; 127 is reached only if that fails. The report's path travels in the environment.
    if (child == 0) {
        ::setenv("PARTWRIGHT_TEST_REPORT", report.c_str(), 1);
        ::execl("/proc/self/exe", "partwright_ui_tests", "-reverse", "-style", "windows", "-platform", "minimal",
                "--gtest_also_run_disabled_tests", "--gtest_filter=ToolkitOptionsTest.DISABLED_Report",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Asked for apart from the exit status, which is also 0 when the filter matches no test.
    ASSERT_TRUE(Exists(report));
    // Options that were obeyed would give minimal, mirrored and windows. The style is expected to
    // be the one this process runs with.
    EXPECT_EQ(ReadFile(report), "offscreen unmirrored " + QApplication::style()->name().toStdString());
}
