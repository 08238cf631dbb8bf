// The Checksum dialog with several files and folders: the list it writes
// where the person says, its check back, the report saved, and the digest
// copied.
#include "checksum/ChecksumDlg.h"
#include "core/Protocol.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <optional>

using namespace testing_support;

namespace {

// Adds the steps that list runs need to the dialog fixture. Saving presses a button and deals with
// the save chooser, Finish then answers the job's last box, and Left and VerifiedBySha256sum look
// at what is on the disk afterwards.
class ChecksumListDialogTest : public DialogTest<CChecksumDlg> {
protected:
    // Chooses the algorithm with the keys, as a person does: MD5 is first, then SHA-1, SHA-256, SHA-512.
    void ChooseAlgorithm(int downs)
    {
        // The keys count from the current item, so 2 means SHA-256 only on a dialog still at MD5;
        // tests call this once after a fresh start.
        auto* algorithms = Control<QComboBox>(dialog, IDC_CHECKSUM_ALGORITHM);
        algorithms->setFocus();
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(algorithms, Qt::Key_Down);
    }

    // Clicks the button; the save chooser it opens is answered with the name
    // it offers (said in offered) or, given one, with that; then comes next.
    void Saving(int button, std::string* offered, const std::string& chosen = {}, std::function<void()> next = {})
    {
        // Everything is captured by value because the lambda runs later, from the chooser. The
        // string that offered points to is not copied and must live until then.
        OnChooserSoon([offered, chosen, next](QFileDialog* chooser) {
            if (offered != nullptr && !chooser->selectedFiles().isEmpty())
                *offered = chooser->selectedFiles().first().toStdString();
            // With no name given the selection is left alone, so the chooser is accepted with the
            // name the dialog offered.
            if (!chosen.empty())
                chooser->selectFile(QString::fromStdString(chosen));
            // accept is protected in QFileDialog but public in QDialog, hence the cast. It is
            // virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(chooser)->accept();
            // Posted, not called, so that accept can return first. next usually waits for a box
            // that the dialog opens after the chooser has closed; calling it here would hold that
            // up.
            if (next)
                QTimer::singleShot(0, next);
        });
        ClickButton(dialog, button);
    }

    // The job's last box, answered; the dialog back at rest.
    SeenBox Finish()
    {
        const SeenBox box = AnswerBox(QMessageBox::Ok);
        // Start enabled again marks the end of the job; the events still queued are then handled
        // before the caller looks at the dialog.
        EXPECT_TRUE(WaitFor([&] { return dialog.IsDlgItemEnabled(IDC_CHECKSUM_START); }));
        QCoreApplication::processEvents();
        return box;
    }

    // Whatever a run left in the folder under the list's two names.
    std::string Left(const std::string& list) const
    {
        // Joins both facts in one string, so a failed comparison shows at once what was left. An
        // untouched folder gives "(none) / no partial".
        return (Exists(list) ? ReadFile(list) : std::string("(none)")) + " / "
             + (Exists(list + ".partial") ? "partial left" : "no partial");
    }

    int VerifiedBySha256sum(const std::string& folder, const std::string& list) const
    {
        // The list names its files relative to the folder, hence the cd. --strict makes a badly
        // formed line fail the command too, and --quiet drops the OK lines. The result is 0 when
        // the whole list checks out.
        return Shell("cd '" + folder + "' && sha256sum --strict --quiet -c '" + list + "'");
    }
};

// SHA-512 of the bytes "abc": 128 digits, written as two halves of 64.
constexpr const char* kAbcSha512 = "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A"
                                   "2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F";

} // namespace

TEST_F(ChecksumListDialogTest, AFolderOrSeveralFilesAreWrittenIntoTheListSha256sumChecks)
{
    MakeFolder(dir / "photos");
    // A second level and a file name with a space show that the walk goes into subfolders and that
    // such names survive in the list.
    MakeFolder(dir / "photos/2026");
    WriteFile(dir / "photos/a.jpg", "first");
    WriteFile(dir / "photos/2026/b c.jpg", RandomBytes(3 * TRANSFER_BLOCK_SIZE));
    // The target is relative to the link's own folder, so the link points at photos/a.jpg. It is
    // counted as skipped and not hashed a second time.
    std::filesystem::create_symlink("a.jpg", dir / "photos/link.jpg");
    WriteFile(dir / "notes.txt", "notes");
    WriteFile(dir / "todo.txt", "todo");
    // chosen decides how a case begins: empty, the path is put straight into the field; otherwise
    // the files come from the chooser and the field shows their count and paths. folder is where
    // sha256sum runs, offered the list it reads.
    const struct {
        const char* label;
        std::vector<std::string> chosen;
        std::string field;
        std::string offered;
        std::string folder;
        std::string box;
    } kCases[] = {
        {"a folder: its list inside it, named after it", {}, dir / "photos", dir / "photos/photos.sha256",
         dir / "photos",
         "2 files were written into the checksum list " + (dir / "photos/photos.sha256")
             + ".\nSkipped, not regular files (links and the like): 1."},
        {"several files: in their folder", {dir / "notes.txt", dir / "todo.txt"},
         "2 files: " + (dir / "notes.txt") + ", " + (dir / "todo.txt"), dir / "checksums.sha256",
         dir.path().string(), "2 files were written into the checksum list " + (dir / "checksums.sha256") + "."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        Renew();
        if (c.chosen.empty()) {
            dialog.SetDlgItemText(IDC_CHECKSUM_FILE, c.field);
            dialog.EnableDlgItem(IDC_CHECKSUM_START, true);
        } else {
            ChooseSoon(c.chosen);
            ClickButton(dialog, IDC_CHECKSUM_BROWSE);
        }
        EXPECT_EQ(dialog.GetDlgItemText(IDC_CHECKSUM_FILE), c.field);
        // Two keys down select SHA-256, which is why the offered names end in .sha256.
        ChooseAlgorithm(2);
        std::string offered;
        Saving(IDC_CHECKSUM_START, &offered);
        EXPECT_EQ(Finish(), InfoBox(c.box, "Prompt"));
        EXPECT_EQ(offered, c.offered);
        // An outside tool checks the list, so a digest or line format that is wrong in the same
        // way on writing and reading would still be caught.
        EXPECT_EQ(VerifiedBySha256sum(c.folder, c.offered), 0) << ReadFile(c.offered);
        EXPECT_FALSE(Exists(c.offered + ".partial"));
        // The verdict shows the first line of the box. For the folder case this cuts off the line
        // about skipped files; in the other case find returns npos and substr keeps the whole
        // text.
        EXPECT_EQ(dialog.GetDlgItemText(IDC_CHECKSUM_VERDICT), c.box.substr(0, c.box.find('\n')));
        EXPECT_TRUE(dialog.IsDlgItemEnabled(IDC_CHECKSUM_SAVE_REPORT));
        EXPECT_FALSE(dialog.IsDlgItemVisible(IDC_CHECKSUM_FILE_PROGRESS));
    }
}

TEST_F(ChecksumListDialogTest, ACancelledOrFailedRunLeavesNoListAndAnEarlierOneAsItWas)
{
    MakeFolder(dir / "data");
    for (const std::string name : {"one", "two", "three", "four"})
        WriteFile(dir / ("data/" + name), RandomBytes(16 * TRANSFER_BLOCK_SIZE));
    // The list lies beside the folder, not in it, and ends in .md5 as no other algorithm is
    // chosen.
    const std::string list = dir / "data.md5";
    const std::string cancelled = "Fail to calculate the checksum!";
    // The cases differ in whether a list is already there, when the cancel comes and whether
    // writing fails. The write failure names the .partial file, which is where the new list is
    // written until it is complete.
    const struct {
        const char* label;
        bool earlier;
        // 0: no cancel; 1: while the files are counted; 2: once they are read.
        int cancelWhen;
        bool writeFails;
        std::string box;
    } kCases[] = {
        {"cancelled while counting", false, 1, false, cancelled},
        {"cancelled while reading", false, 2, false, cancelled},
        {"cancelled, an earlier list replaced only if done", true, 2, false, cancelled},
        {"the list cannot be written", true, 0, true,
         FileFailure("Fail to calculate the checksum!", list + ".partial", Reason(kDiskFull))},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        Renew();
        if (c.earlier)
            WriteFile(list, "an earlier list\n");
        // Setting the output path directly takes the place of the save chooser, so there is none
        // to answer in this test.
        dialog.m_strOutput = list;
        dialog.SetDlgItemText(IDC_CHECKSUM_FILE, dir / "data");
        dialog.EnableDlgItem(IDC_CHECKSUM_START, true);
        // The question about replacing comes when Start is pressed, so its Yes is queued ahead. A
        // case without an earlier list must leave this vector empty.
        std::vector<SeenBox> replaced;
        if (c.earlier)
            AnswerSoon(QMessageBox::Yes, replaced);
        std::vector<SeenBox> asked;
        // Shared by both moments of cancelling. The answer is queued before the click, because the
        // click opens the question.
        const auto cancel = [&] {
            AnswerSoon(QMessageBox::Ok, asked);
            ClickButton(dialog, IDC_CANCEL_OPERATION);
        };
        // The Cancel button is shown as the job starts, when the files are still being counted.
        if (c.cancelWhen == 1)
            RunWhenShown(Control(dialog, IDC_CANCEL_OPERATION), cancel);
        if (c.cancelWhen == 2)
            QObject::connect(Control<QProgressBar>(dialog, IDC_PROGRESS), &QProgressBar::valueChanged,
                             dialog.GetWindow(), [&](int value) {
                                 // Progress above zero means that reading has begun. Once the
                                 // question has been answered asked is no longer empty, so later
                                 // progress does not ask again.
                                 if (value > 0 && asked.empty())
                                     cancel();
                             });
        // optional lets the fault exist for one case alone; it ends with this pass of the loop.
        std::optional<ScopedFileFault> fault;
        if (c.writeFails)
            fault.emplace(FileCall::Write, 1, kDiskFull);
        ClickButton(dialog, IDC_CHECKSUM_START);
        EXPECT_EQ(Finish(), InfoBox(c.box, "Prompt"));
        EXPECT_EQ(asked.size(), c.cancelWhen != 0 ? 1u : 0u);
        EXPECT_EQ(replaced.size(), c.earlier ? 1u : 0u);
        // Whatever stopped the run, the earlier list keeps its text, or no list appears, and the
        // partial file is gone.
        EXPECT_EQ(Left(list), std::string(c.earlier ? "an earlier list\n" : "(none)") + " / no partial");
        EXPECT_FALSE(dialog.IsDlgItemEnabled(IDC_CHECKSUM_SAVE_REPORT));
        // Clears the way for the next case. Removing a list that isn't there is no error: the call
        // just returns false.
        std::filesystem::remove(FileSystemPath(list));
    }
}

TEST_F(ChecksumListDialogTest, AListThereIsReplacedOnlyAfterYes)
{
    MakeFolder(dir / "data");
    WriteFile(dir / "data/abc", "abc");
    // This is the name the chooser offers for the folder, so accepting the chooser unchanged leads
    // straight to the question.
    const std::string list = dir / "data/data.sha256";
    const std::string question = list + " exists. Replace it?";
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "yes" : "no");
        Renew();
        WriteFile(list, "an earlier list\n");
        dialog.SetDlgItemText(IDC_CHECKSUM_FILE, dir / "data");
        dialog.EnableDlgItem(IDC_CHECKSUM_START, true);
        ChooseAlgorithm(2);
        std::vector<SeenBox> asked;
        // The answer is given from next, after the chooser has closed. Passing no name keeps the
        // offered one.
        Saving(IDC_CHECKSUM_START, nullptr, {}, [&] { asked.push_back(AnswerBox(answer)); });
        // ASSERT, because front on an empty vector is undefined.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked.front().text, question);
        EXPECT_EQ(asked.front().icon, QMessageBox::Warning);
        if (answer == QMessageBox::No) {
            EXPECT_TRUE(dialog.IsDlgItemEnabled(IDC_CHECKSUM_START)) << "no job may start";
            EXPECT_EQ(Left(list), "an earlier list\n / no partial");
            continue;
        }
        EXPECT_EQ(Finish(), InfoBox("1 files were written into the checksum list " + list + ".", "Prompt"));
        // The earlier list lay in the same folder but has no line here: the list being written is
        // left out of its own contents. That is also why the box counts 1 file.
        EXPECT_EQ(ReadFile(list), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  abc\n");
        EXPECT_EQ(VerifiedBySha256sum(dir / "data", list), 0);
    }
}

TEST_F(ChecksumListDialogTest, TheCheckNamesTheFilesNotInTheListAndTheWholeReportIsSaved)
{
    MakeFolder(dir / "data");
    WriteFile(dir / "data/abc", "abc");
    // Differs from "abc" in its last letter but is listed with the digest of "abc", so it counts
    // as damaged.
    WriteFile(dir / "data/damaged", "abd");
    const std::string md5 = "900150983cd24fb0d6963f7d28e17f72";
    std::string unlisted;
    // Twenty-five names, more than the twenty of one kind that the box shows. The zero in new01 to
    // new09 makes the sorted order the same as the numeric one.
    for (int i = 1; i <= 25; ++i) {
        const std::string name = "new" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        WriteFile(dir / ("data/" + name), name);
        unlisted += "\nNot in the list: " + name;
    }
    const std::string list = dir / "data/sums.md5";
    // Three lines for three outcomes: abc matches, damaged does not, and gone was not created. The
    // list itself is in the folder too, yet the count of unlisted files stays at 25.
    WriteFile(list, md5 + "  abc\n" + md5 + "  damaged\n" + md5 + "  gone\n");
    const std::string head = "1 of 3 files match.";
    // For the ticked case the text is cut just before the line of new21, which leaves new01 to
    // new20; the other 5 of the 25 become the closing count.
    const struct {
        const char* label;
        bool ticked;
        std::string box;
    } kCases[] = {
        {"as before, unticked", false, head + "\nDo NOT match: damaged\nMissing: gone"},
        {"ticked: the counts, then twenty of each kind", true,
         head + "\nDamaged: 1. Missing: 1. Could not be read: 0. Not in the list: 25."
             + "\nDo NOT match: damaged\nMissing: gone" + unlisted.substr(0, unlisted.find("\nNot in the list: new21"))
             + "\n... and 5 more."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        Renew();
        dialog.SetDlgItemText(IDC_CHECKSUM_FILE, list);
        dialog.EnableDlgItem(IDC_CHECKSUM_START, true);
        if (c.ticked)
            Click(Control<QAbstractButton>(dialog, IDC_CHECKSUM_REPORT_UNLISTED));
        // Until a run has ended there is no report to save.
        EXPECT_FALSE(dialog.IsDlgItemEnabled(IDC_CHECKSUM_SAVE_REPORT));
        ClickButton(dialog, IDC_CHECKSUM_START);
        EXPECT_EQ(Finish(), InfoBox(c.box, "Prompt"));
        EXPECT_EQ(dialog.GetDlgItemText(IDC_CHECKSUM_VERDICT), head);
        ASSERT_TRUE(dialog.IsDlgItemEnabled(IDC_CHECKSUM_SAVE_REPORT));
        // The unticked case ends with the box; the save is tried on the longer report.
        if (!c.ticked)
            continue;
        // Saved, the report names every file.
        std::string offered;
        // Takes note of the offered name but saves under another one, so both the suggestion
        // beside the list and the person's own choice are tested.
        Saving(IDC_CHECKSUM_SAVE_REPORT, &offered, dir / "report.txt");
        EXPECT_EQ(offered, dir / "data/checksum report.txt");
        // The file holds the 25 unlisted names in full, with no closing count: the limit of twenty
        // applies to the box alone.
        EXPECT_EQ(ReadFile(dir / "report.txt"), head + "\nDamaged: 1. Missing: 1. Could not be read: 0. Not in the list: 25."
                                                    + "\nDo NOT match: damaged\nMissing: gone" + unlisted);
    }
}

TEST_F(ChecksumListDialogTest, SavingTheReportWhereItCannotBeWrittenSaysWhyAndReplacesOnlyAfterYes)
{
    WriteFile(dir / "abc", "abc");
    WriteFile(dir / "sums.md5", "900150983cd24fb0d6963f7d28e17f72  abc\n");
    dialog.SetDlgItemText(IDC_CHECKSUM_FILE, dir / "sums.md5");
    dialog.EnableDlgItem(IDC_CHECKSUM_START, true);
    ClickButton(dialog, IDC_CHECKSUM_START);
    EXPECT_EQ(Finish(), InfoBox("1 of 1 files match.", "Prompt"));
    std::vector<SeenBox> seen;
    {
        // Set up after the check has finished, so the first write it meets is that of the report.
        // The braces lift it before the saves that follow.
        ScopedFileFault fault(FileCall::Write, 1, kDiskFull);
        Saving(IDC_CHECKSUM_SAVE_REPORT, nullptr, dir / "report.txt", [&] { seen.push_back(AnswerBox(QMessageBox::Ok)); });
    }
    const std::string writeFailure = "Fail to write file " + (dir / "report.txt") + "!\n" + Reason(kDiskFull);
    EXPECT_EQ(seen, std::vector<SeenBox>{InfoBox(writeFailure, "Error")});
    // A known text shows whether the file was replaced. No comes first in the loop, since after a
    // Yes the text would be gone.
    WriteFile(dir / "report.txt", "kept");
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        Saving(IDC_CHECKSUM_SAVE_REPORT, nullptr, dir / "report.txt", [&] { AnswerBox(answer); });
        // The report of a clean check is its single line, without a line break at the end.
        EXPECT_EQ(ReadFile(dir / "report.txt"), answer == QMessageBox::Yes ? "1 of 1 files match." : "kept");
    }
}

TEST_F(ChecksumListDialogTest, TheWholeSha512DigestShowsAndCopyPutsItOnTheClipboard)
{
    WriteFile(dir / "abc", "abc");
    EXPECT_FALSE(dialog.IsDlgItemEnabled(IDC_CHECKSUM_COPY));
    // Three keys down from MD5 reach SHA-512, the longest digest and so the hardest to fit into
    // the field.
    ChooseAlgorithm(3);
    ChooseSoon({dir / "abc"});
    ClickButton(dialog, IDC_CHECKSUM_BROWSE);
    ClickButton(dialog, IDC_CHECKSUM_START);
    EXPECT_EQ(Finish(), InfoBox("Succeed in calculating the checksum!", "Prompt"));
    auto* field = Control<QPlainTextEdit>(dialog, IDC_CHECKSUM_DIGEST);
    EXPECT_EQ(field->toPlainText().toStdString(), kAbcSha512);
    // All of it in sight, without scrolling.
    EXPECT_EQ(field->verticalScrollBar()->maximum(), 0);
    // A scroll bar whose maximum is 0 has nowhere to scroll, so the digest fits in both
    // directions.
    EXPECT_EQ(field->horizontalScrollBar()->maximum(), 0);
    // Puts other text on the clipboard first, so that a digest left there earlier can't make the
    // check pass.
    QApplication::clipboard()->setText("something else");
    ASSERT_TRUE(dialog.IsDlgItemEnabled(IDC_CHECKSUM_COPY));
    ClickButton(dialog, IDC_CHECKSUM_COPY);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), kAbcSha512);
    // Another file chosen: nothing to copy.
    ChooseSoon({dir / "abc"});
    ClickButton(dialog, IDC_CHECKSUM_BROWSE);
    EXPECT_FALSE(dialog.IsDlgItemEnabled(IDC_CHECKSUM_COPY));
}

TEST_F(ChecksumListDialogTest, TheFileBeingReadAndHowManyShowAboveTheBarWhileTheJobRuns)
{
    MakeFolder(dir / "data");
    for (const std::string name : {"a", "b", "c"})
        WriteFile(dir / ("data/" + name), RandomBytes(8 * TRANSFER_BLOCK_SIZE));
    // The list goes beside the folder, so it is not one of the three files, and names relative to
    // it begin with "data/".
    dialog.m_strOutput = dir / "data.md5";
    dialog.SetDlgItemText(IDC_CHECKSUM_FILE, dir / "data");
    dialog.EnableDlgItem(IDC_CHECKSUM_START, true);
    EXPECT_FALSE(dialog.IsDlgItemVisible(IDC_CHECKSUM_FILE_PROGRESS));
    std::vector<std::string> seen;
    // Takes the label's first text at the moment it appears, which is during the count. Hooked
    // before Start is pressed, so that the moment isn't missed.
    RunWhenShown(Control(dialog, IDC_CHECKSUM_FILE_PROGRESS),
                 [&] { seen.push_back(dialog.GetDlgItemText(IDC_CHECKSUM_FILE_PROGRESS)); });
    QObject::connect(Control<QProgressBar>(dialog, IDC_PROGRESS), &QProgressBar::valueChanged, dialog.GetWindow(),
                     [&](int value) {
                         // Takes a sample as the bar moves. Above zero the reading has begun, so
                         // these texts name a file and not the count.
                         if (value > 0 && dialog.IsDlgItemVisible(IDC_CHECKSUM_FILE_PROGRESS))
                             seen.push_back(dialog.GetDlgItemText(IDC_CHECKSUM_FILE_PROGRESS));
                     });
    ClickButton(dialog, IDC_CHECKSUM_START);
    EXPECT_EQ(Finish(), InfoBox("3 files were written into the checksum list " + (dir / "data.md5") + ".", "Prompt"));
    // One sample from the count and at least one from the reading; without this the loop below
    // might check nothing.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), "Counting: 3 files");
    // Named as the list names them.
    const std::vector<std::string> reading{"1 of 3 files: data/a", "2 of 3 files: data/b", "3 of 3 files: data/c"};
    // Starts at 1 to pass over the counting text. A sample must be one of the three texts, but the
    // test doesn't demand that all three were seen, as that depends on when the bar moves.
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_NE(std::find(reading.begin(), reading.end(), seen[i]), reading.end()) << seen[i];
    EXPECT_FALSE(dialog.IsDlgItemVisible(IDC_CHECKSUM_FILE_PROGRESS));
}

TEST_F(ChecksumListDialogTest, AFileThatCannotBeReadIsNamedWithTheSystemsReasonAndGetsNoLine)
{
    MakeFolder(dir / "data");
    WriteFile(dir / "data/locked", "locked");
    const std::string list = dir / "data/data.md5";
    dialog.m_strOutput = list;
    dialog.SetDlgItemText(IDC_CHECKSUM_FILE, dir / "data");
    dialog.EnableDlgItem(IDC_CHECKSUM_START, true);
    {
        // The list is opened first, then the file.
        ScopedFileFault fault(FileCall::Open, 2, kAccessDenied);
        ClickButton(dialog, IDC_CHECKSUM_START);
        // An unreadable file does not fail the run. The list is still written, with 0 files, and
        // the box gives the full path and the reason.
        EXPECT_EQ(Finish(), InfoBox("0 files were written into the checksum list " + list
                                        + ".\nNot in the list, could not be read: " + (dir / "data/locked") + " ("
                                        + Reason(kAccessDenied) + ")",
                                    "Prompt"));
    }
    // ReadFile finds a list that exists but is empty: the locked file was its sole candidate.
    EXPECT_EQ(ReadFile(list), "");
}

TEST_F(ChecksumListDialogTest, TypedIntoTheFieldNamesOnePathAgain)
{
    WriteFile(dir / "abc", "abc");
    WriteFile(dir / "other", "other");
    ChooseSoon({dir / "abc", dir / "other"});
    ClickButton(dialog, IDC_CHECKSUM_BROWSE);
    // Makes sure that two files are held before the typing; otherwise going back to one path would
    // prove nothing.
    ASSERT_EQ(dialog.GetDlgItemText(IDC_CHECKSUM_FILE), "2 files: " + (dir / "abc") + ", " + (dir / "other"));
    auto* field = Control<QLineEdit>(dialog, IDC_CHECKSUM_FILE);
    // The selection makes the first key replace the whole text, where the keys would otherwise go
    // into the "2 files:" text.
    field->selectAll();
    QTest::keyClicks(field, QString::fromStdString(dir / "abc"));
    // One file: its digest, and no list asked for.
    ClickButton(dialog, IDC_CHECKSUM_START);
    EXPECT_EQ(Finish(), InfoBox("Succeed in calculating the checksum!", "Prompt"));
    // The MD5 of "abc", so the typed path was used and the two files chosen before are forgotten.
    EXPECT_EQ(dialog.GetDlgItemText(IDC_CHECKSUM_DIGEST), "900150983CD24FB0D6963F7D28E17F72");
}
