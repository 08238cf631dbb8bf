// Jobs outlive their dialogs, dialogs start jobs twice, and the program ends
// while a job runs: none of it may crash or lose what was written.

#include "app/PartwrightDlg.h"
#include "checksum/ChecksumDlg.h"
#include "compare/CompareDlg.h"
#include "core/PartNames.h"
#include "core/Protocol.h"
#include "join/JoinDlg.h"
#include "platform/Shell.h"
#include "split/SplitDlg.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiSupport.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <filesystem>

using namespace testing_support;

namespace {

const std::string& BigBytes()
{
    static const std::string bytes = RandomBytes(50 * TRANSFER_BLOCK_SIZE);
    return bytes;
}

void FillSplit(CDialog& dialog, const TempDir& dir)
{
    dialog.SetDlgItemText(IDC_SPLIT_INPUT_FILE, dir / "big");
    dialog.SetDlgItemText(IDC_SPLIT_OUTPUT_DIR, dir.path().string());
    dialog.EnableDlgItem(IDC_SPLIT_START, true);
}

const std::string kConfirmSplit = SplitQuestion(16).text;

void StartSplit(CDialog& dialog, const TempDir& dir)
{
    FillSplit(dialog, dir);
    ClickButton(dialog, IDC_SPLIT_START);
    AnswerBox(QMessageBox::Ok, kConfirmSplit);
}

std::string SplitPartsJoined(const TempDir& dir)
{
    std::string joined;
    for (std::uint32_t k = 1; Exists(PartPath(dir / "big", k)); ++k)
        joined += ReadFile(PartPath(dir / "big", k));
    return joined;
}

struct Operation {
    const char* label;
    std::function<std::unique_ptr<CDialog>()> make;
    std::function<void(CDialog&, const TempDir&)> start;
    int startId;
    int closeId;
    const char* result;
    std::function<void(const TempDir&)> check;
};

const Operation kOperations[] = {
    {"split", [] { return std::make_unique<CSplitDlg>(); }, StartSplit, IDC_SPLIT_START, IDCANCEL, "Succeed in splitting the file!",
     [](const TempDir& dir) { EXPECT_EQ(SplitPartsJoined(dir), BigBytes()); }},
    {"join", [] { return std::make_unique<CJoinDlg>(); },
     [](CDialog& dialog, const TempDir& dir) {
         Control<QListWidget>(dialog, IDC_JOIN_SOURCES)->addItem(QString::fromStdString(dir / "big"));
         dialog.SetDlgItemText(IDC_JOIN_DESTINATION, dir / "joined");
         dialog.EnableDlgItem(IDC_JOIN_START, true);
         ClickButton(dialog, IDC_JOIN_START);
         AnswerBox(QMessageBox::Ok);
     },
     IDC_JOIN_START, IDCANCEL, "Succeed in joining the files!",
     [](const TempDir& dir) { EXPECT_EQ(ReadFile(dir / "joined"), BigBytes()); }},
    {"compare", [] { return std::make_unique<CCompareDlg>(); },
     [](CDialog& dialog, const TempDir& dir) {
         dialog.SetDlgItemText(IDC_COMPARE_FIRST_FILE, dir / "big");
         dialog.SetDlgItemText(IDC_COMPARE_SECOND_FILE, dir / "copy");
         dialog.EnableDlgItem(IDC_COMPARE_START, true);
         ClickButton(dialog, IDC_COMPARE_START);
     },
     IDC_COMPARE_START, IDC_COMPARE_CLOSE, "No difference is found between the files!", [](const TempDir&) {}},
    {"checksum", [] { return std::make_unique<CChecksumDlg>(); },
     [](CDialog& dialog, const TempDir& dir) {
         dialog.SetDlgItemText(IDC_CHECKSUM_FILE, dir / "big");
         dialog.EnableDlgItem(IDC_CHECKSUM_START, true);
         ClickButton(dialog, IDC_CHECKSUM_START);
     },
     IDC_CHECKSUM_START, IDC_CHECKSUM_CLOSE, "Succeed in calculating the checksum!", [](const TempDir&) {}},
};

// Writes the files the operations read and opens the operation's dialog.
std::unique_ptr<CDialog> OpenWithItsFiles(const Operation& operation, const TempDir& dir)
{
    WriteFile(dir / "big", BigBytes());
    WriteFile(dir / "copy", BigBytes());
    std::unique_ptr<CDialog> dialog = operation.make();
    EXPECT_TRUE(dialog->Create());
    return dialog;
}

class ConcurrencyTest : public UiTest {
protected:
    TempDir dir;
};

} // namespace

TEST_F(ConcurrencyTest, EachDialogClosedWhileItsJobRunsLetsTheJobFinishAndReport)
{
    for (const Operation& c : kOperations) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        std::unique_ptr<CDialog> dialog = OpenWithItsFiles(c, dir);
        // Closed while the job waits for its start to be shown.
        bool closed = false;
        RunWhenShown(Control(*dialog, IDC_CANCEL_OPERATION), [&] {
            ClickButton(*dialog, c.closeId);
            closed = !dialog->GetWindow()->isVisible();
        });
        c.start(*dialog, dir);
        ASSERT_TRUE(WaitFor([&] { return closed; })) << "the dialog closes at once";
        dialog.reset();
        // The job goes on without its dialog; the checksum's digest goes nowhere.
        EXPECT_EQ(AnswerBox(QMessageBox::Ok).text, c.result);
        c.check(dir);
    }
}

TEST_F(ConcurrencyTest, EachDialogRunsOneJobAtATime)
{
    for (const Operation& c : kOperations) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        std::unique_ptr<CDialog> dialog = OpenWithItsFiles(c, dir);
        c.start(*dialog, dir);
        // The job runs, or waits for its result box to be answered: Start
        // waits with it, while Close stays usable.
        EXPECT_FALSE(dialog->IsDlgItemEnabled(c.startId));
        EXPECT_TRUE(dialog->IsDlgItemEnabled(c.closeId));
        EXPECT_EQ(AnswerBox(QMessageBox::Ok, c.result).text, c.result);
        EXPECT_TRUE(WaitFor([&] { return dialog->IsDlgItemEnabled(c.startId); }));
        c.check(dir);
        EXPECT_TRUE(WaitFor([&] { return IsFree(dir / "big"); }));
    }
}

TEST_F(ConcurrencyTest, AJobStartedWhileAClosedDialogsJobHoldsItsSourceIsRefused)
{
    WriteFile(dir / "big", BigBytes());
    auto first = std::make_unique<CSplitDlg>();
    ASSERT_TRUE(first->Create());
    FillSplit(*first, dir);
    // The first job holds its source while it asks; its dialog is closed meanwhile.
    ClickButton(*first, IDC_SPLIT_START);
    ASSERT_TRUE(WaitFor([] { return VisibleBox(kConfirmSplit) != nullptr; }));
    ClickButton(*first, IDCANCEL);
    first.reset();

    CSplitDlg second;
    ASSERT_TRUE(second.Create());
    FillSplit(second, dir);
    ClickButton(second, IDC_SPLIT_START);
    // Refused with the reason on lines of its own, when the job gives one.
    QMessageBox* refusal = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (QWidget* window : VisibleTopLevels())
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->windowTitle() == "Error")
                refusal = box;
        return refusal != nullptr;
    }));
    EXPECT_TRUE(refusal->text().startsWith("Fail to open the source file!")) << refusal->text().toStdString();
    Click(refusal->button(QMessageBox::Ok));
    AnswerBox(QMessageBox::Ok, kConfirmSplit);
    AnswerBox(QMessageBox::Ok, "Succeed in splitting the file!");
    EXPECT_EQ(SplitPartsJoined(dir), BigBytes());
    EXPECT_TRUE(WaitFor([&] { return IsFree(dir / "big"); }));
    second.EndDialog(IDCANCEL);
}

namespace {

// A split is started from the hub, then its dialog and the hub are closed
// while it runs, and the program ends: never returns.
[[noreturn]] void CloseTheHubWhileASplitRuns(const std::string& folder)
{
    CPartwrightDlg hub;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            QWidget* split = nullptr;
            ASSERT_TRUE(WaitFor([&] { return (split = FindTopLevel("Split - Quorvane Partwright")) != nullptr; }));
            const auto field = [&](int id) { return split->findChild<QLineEdit*>(QString::number(id)); };
            field(IDC_SPLIT_INPUT_FILE)->setText(QString::fromStdString(folder + "/big"));
            field(IDC_SPLIT_OUTPUT_DIR)->setText(QString::fromStdString(folder));
            // Both windows close while the split waits for its first progress to be shown.
            auto* bar = split->findChild<QProgressBar*>(QString::number(IDC_PROGRESS));
            QObject::connect(
                bar, &QProgressBar::valueChanged, bar,
                [split, &hub] {
                    QTest::keyClick(split, Qt::Key_Escape);
                    ClickButton(hub, IDC_HUB_EXIT);
                },
                Qt::SingleShotConnection);
            auto* start = split->findChild<QWidget*>(QString::number(IDC_SPLIT_START));
            start->setEnabled(true);
            Click(start);
            AnswerBox(QMessageBox::Ok);
        });
        ClickButton(hub, IDC_HUB_SPLIT);
    });
    hub.DoModal();
    ExitProgram(0);
}

} // namespace

// Death tests run before every other test of the binary, while the process
// has no threads that a fork could catch holding a lock.
using ConcurrencyDeathTest = ConcurrencyTest;

TEST_F(ConcurrencyDeathTest, TheProgramEndsCleanlyWhenTheHubClosesWhileAJobRuns)
{
    WriteFile(dir / "big", BigBytes());
    // In a process of its own, forked here so that it works in this folder:
    // the program's end ends it, with no signal and with 0.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(CloseTheHubWhileASplitRuns(dir.path().string()), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(dir / "big"), BigBytes());
    // The split was under way: its first block is on disk.
    ASSERT_TRUE(Exists(PartPath(dir / "big", 1)));
    EXPECT_EQ(ReadFile(PartPath(dir / "big", 1)).substr(0, TRANSFER_BLOCK_SIZE), BigBytes().substr(0, TRANSFER_BLOCK_SIZE));
}
