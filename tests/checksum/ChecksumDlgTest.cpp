/*
 * Drives the checksum dialog through its own controls and checks what the user would see: the
 * digest, the verdict, the message boxes and which buttons are usable. A test puts a path in the
 * file field, by the chooser or directly, presses Start, answers the box that follows and waits
 * for Start to be enabled again, which is taken as the end of the job. Answers to a chooser, or to
 * a box raised inside a click, have to be queued before that click. Where timing matters, the test
 * hooks the moment the Cancel button is shown.
 */
#include "checksum/ChecksumDlg.h"
#include "core/Protocol.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiSupport.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <mutex>
#include <system_error>

using namespace testing_support;

namespace {

// SHA-256 of the three bytes "abc", in upper case because the digest field is compared with it as
// it stands.
constexpr const char* kAbcSha256 = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";

class ChecksumDialogTest : public DialogTest<CChecksumDlg> {
protected:
    // Digest and Verdict read the field anew on each call, so a test can poll them inside WaitFor.
    std::string Digest() const { return dialog.GetDlgItemText(IDC_CHECKSUM_DIGEST); }
    std::string Verdict() const { return dialog.GetDlgItemText(IDC_CHECKSUM_VERDICT); }

    // Types text into the expected field, as a person does.
    void TypeExpected(const std::string& text)
    {
        auto* field = Control<QLineEdit>(dialog, IDC_CHECKSUM_EXPECTED);
        // Without this the keys would add to what the field already holds. Real key events are
        // used because QLineEdit emits textEdited for typing but not for setText.
        field->clear();
        QTest::keyClicks(field, QString::fromStdString(text));
    }

    // Chooses the file and starts; the box the job shows is answered and returned.
    SeenBox Run(const std::string& path)
    {
        // The answer is queued first, since the next click opens the chooser.
        ChooseSoon({path});
        ClickButton(dialog, IDC_CHECKSUM_BROWSE);
        ClickButton(dialog, IDC_CHECKSUM_START);
        const SeenBox box = AnswerBox(QMessageBox::Ok);
        // EXPECT, not ASSERT: a gtest ASSERT returns without a value and so can't be used in a
        // function that returns a box.
        EXPECT_TRUE(WaitFor([&] { return dialog.IsDlgItemEnabled(IDC_CHECKSUM_START); }));
        // Handles what is still queued when Start comes back, so that callers read the fields
        // after those events and not before.
        QCoreApplication::processEvents();
        return box;
    }
};

} // namespace

TEST_F(ChecksumDialogTest, LabelsAndAReadOnlyDigestField)
{
    std::vector<std::string> labels;
    for (QLabel* label : dialog.GetWindow()->findChildren<QLabel*>())
        labels.push_back(label->text().toStdString());
    // U+FF1A is the fullwidth colon, so a label with an ASCII colon would not be found.
    // toStdString gives UTF-8, which the literals must be compiled as too.
    EXPECT_NE(std::find(labels.begin(), labels.end(), "File \uFF1A"), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "MD5 Checksum \uFF1A"), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Algorithm \uFF1A"), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Expected \uFF1A"), labels.end());
    EXPECT_TRUE(Control<QPlainTextEdit>(dialog, IDC_CHECKSUM_DIGEST)->isReadOnly());
    auto* algorithms = Control<QComboBox>(dialog, IDC_CHECKSUM_ALGORITHM);
    QStringList offered;
    for (int i = 0; i < algorithms->count(); ++i)
        offered << algorithms->itemText(i);
    // The order matters as well as the names: other tests reach an algorithm by pressing Down a
    // fixed number of times from MD5.
    EXPECT_EQ(offered, (QStringList{"MD5", "SHA-1", "SHA-256", "SHA-512"}));
    EXPECT_EQ(algorithms->currentText(), "MD5");
    EXPECT_FALSE(dialog.IsDlgItemEnabled(IDC_CHECKSUM_START));
}

TEST_F(ChecksumDialogTest, TheDigestAppearsOnceTheSuccessBoxIsClosed)
{
    WriteFile(dir / "abc", "abc");
    ChooseSoon({dir / "abc"});
    ClickButton(dialog, IDC_CHECKSUM_BROWSE);
    EXPECT_TRUE(dialog.IsDlgItemEnabled(IDC_CHECKSUM_START));
    ClickButton(dialog, IDC_CHECKSUM_START);
    // The box is awaited but left open, so that the next check reads the digest field while the
    // box is still on the screen.
    ASSERT_TRUE(WaitFor([] { return VisibleBox() != nullptr; }));
    EXPECT_EQ(Digest(), "") << "the digest must wait for the success box";
    EXPECT_EQ(AnswerBox(QMessageBox::Ok), InfoBox("Succeed in calculating the checksum!", "Prompt"));
    // The field is filled some time after the box closes, hence a wait here and not a plain check.
    EXPECT_TRUE(WaitFor([&] { return !Digest().empty(); }));
    // The MD5 of "abc": no algorithm was chosen, so the one selected at the start applies.
    EXPECT_EQ(Digest(), "900150983CD24FB0D6963F7D28E17F72");

    // Choosing a file again clears the digest.
    ChooseSoon({dir / "abc"});
    // The path is the same as before, so it is the act of choosing, not a changed name, that
    // empties the digest.
    ClickButton(dialog, IDC_CHECKSUM_BROWSE);
    EXPECT_EQ(Digest(), "");
}

TEST_F(ChecksumDialogTest, AnEmptyPathIsRefused)
{
    // Start is disabled while no file is named, and a disabled button ignores clicks, so it is
    // enabled by hand to reach the check of the path.
    dialog.EnableDlgItem(IDC_CHECKSUM_START, true);
    std::vector<SeenBox> seen;
    AnswerSoon(QMessageBox::Ok, seen);
    ClickButton(dialog, IDC_CHECKSUM_START);
    // No wait comes before this: the box has to open and be answered within the click itself,
    // before a job could run.
    EXPECT_EQ(seen, std::vector<SeenBox>{InfoBox("Your file name is incorrect!", "Error")});
}

TEST_F(ChecksumDialogTest, AConfirmedCancelLeavesTheFieldEmpty)
{
    WriteFile(dir / "big", RandomBytes(4 * TRANSFER_BLOCK_SIZE));
    dialog.SetDlgItemText(IDC_CHECKSUM_FILE, dir / "big");
    // Gives the field something to lose. Without it, an empty digest at the end would prove
    // nothing about the cancelled run clearing it.
    dialog.SetDlgItemText(IDC_CHECKSUM_DIGEST, "an earlier digest");
    dialog.EnableDlgItem(IDC_CHECKSUM_START, true);
    // Asked while the job waits for its start to be shown.
    std::vector<SeenBox> seen;
    // The hook is set before Start is pressed, because the Cancel button is shown as the job
    // starts and that moment would otherwise be missed.
    RunWhenShown(Control(dialog, IDC_CANCEL_OPERATION), [&] {
        AnswerSoon(QMessageBox::Ok, seen);
        ClickButton(dialog, IDC_CANCEL_OPERATION);
    });
    ClickButton(dialog, IDC_CHECKSUM_START);
    // This is the job's own closing box. The question about cancelling was answered separately and
    // went into seen.
    EXPECT_EQ(AnswerBox(QMessageBox::Ok), InfoBox("Fail to calculate the checksum!", "Prompt"));
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(Digest(), "");
}

TEST_F(ChecksumDialogTest, ADigestIsNotShownBesideAFileChosenWhileItWasComputed)
{
    WriteFile(dir / "big.iso", RandomBytes(20 * TRANSFER_BLOCK_SIZE));
    WriteFile(dir / "small.txt", "abc");
    dialog.SetDlgItemText(IDC_CHECKSUM_FILE, dir / "big.iso");
    dialog.EnableDlgItem(IDC_CHECKSUM_START, true);
    // Chosen while the job waits for its start to be shown; Start waits for the job.
    bool startWaited = false;
    RunWhenShown(Control(dialog, IDC_CANCEL_OPERATION), [&] {
        ChooseSoon({dir / "small.txt"});
        ClickButton(dialog, IDC_CHECKSUM_BROWSE);
        // Recorded here and checked at the end, because by then the job is over and Start is
        // enabled again.
        startWaited = !dialog.IsDlgItemEnabled(IDC_CHECKSUM_START);
    });
    ClickButton(dialog, IDC_CHECKSUM_START);
    // The first job still runs to its end and reports success. Choosing another file withholds its
    // digest but does not cancel it.
    AnswerBox(QMessageBox::Ok, "Succeed in calculating the checksum!");
    // The job lets go of its file once its digest has been handed over.
    ASSERT_TRUE(WaitFor([&] { return IsFree(dir / "big.iso"); }));
    // Lets a digest already handed over reach the dialog. Checking sooner could find the field
    // empty merely because the event had not been handled yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.GetDlgItemText(IDC_CHECKSUM_FILE), dir / "small.txt");
    EXPECT_EQ(Digest(), "");
    EXPECT_TRUE(startWaited);
    EXPECT_TRUE(WaitFor([&] { return dialog.IsDlgItemEnabled(IDC_CHECKSUM_START); }));
}

TEST_F(ChecksumDialogTest, EditingThePathTakesTheDigestAway)
{
    WriteFile(dir / "abc", "abc");
    dialog.SetDlgItemText(IDC_CHECKSUM_FILE, dir / "abc");
    dialog.EnableDlgItem(IDC_CHECKSUM_START, true);
    ClickButton(dialog, IDC_CHECKSUM_START);
    AnswerBox(QMessageBox::Ok, "Succeed in calculating the checksum!");
    // ASSERT, because with no digest shown the check after the edit would pass without testing
    // anything.
    ASSERT_TRUE(WaitFor([&] { return !Digest().empty(); }));
    auto* field = Control<QLineEdit>(dialog, IDC_CHECKSUM_FILE);
    // Moves the cursor to the end without selecting, so the key appends: the path ending in "abc"
    // becomes one ending in "abc2". No new run is needed for the digest to go.
    field->end(false);
    QTest::keyClicks(field, "2");
    EXPECT_EQ(Digest(), "");
    // The test doesn't end while the job still holds the file.
    EXPECT_TRUE(WaitFor([&] { return IsFree(dir / "abc"); }));
}

TEST_F(ChecksumDialogTest, ACancelAnsweredAfterItsJobEndedLeavesTheNextJobAlone)
{
    // Big enough for the first job to be still running when the Cancel click arrives. The second
    // file is tiny, and its known digest tells the two jobs apart.
    WriteFile(dir / "big", RandomBytes(64 * TRANSFER_BLOCK_SIZE));
    WriteFile(dir / "abc", "abc");
    const std::string question = "Are you sure to cancel the process?";
    std::mutex mutex;
    std::vector<std::string> shown;
    // Replaces the real boxes, so no window has to be answered. The lambda refers to locals of
    // this test, so the presenter returned here must be put back before they go out of scope.
    const MessageBoxPresenter real = SetMessageBoxPresenter([&](const std::string& text, const std::string&, unsigned) {
        {
            // The lock covers the push alone. The wait below lets the first job end, and its
            // success box enters this presenter again while the question is still open; holding
            // the mutex over that wait would block it.
            std::lock_guard lock(mutex);
            shown.push_back(text);
        }
        if (text == question) {
            // While the question is open the first job ends and a second starts,
            // which waits for its start to be shown until the question is answered.
            EXPECT_TRUE(WaitFor([&] { return dialog.IsDlgItemEnabled(IDC_CHECKSUM_START); }));
            dialog.SetDlgItemText(IDC_CHECKSUM_FILE, dir / "abc");
            ClickButton(dialog, IDC_CHECKSUM_START);
        }
        // The question too is answered with OK, so the cancel is confirmed, but by now the job it
        // was asked about has ended and another one is waiting to run.
        return IDOK;
    });
    dialog.SetDlgItemText(IDC_CHECKSUM_FILE, dir / "big");
    dialog.EnableDlgItem(IDC_CHECKSUM_START, true);
    // Asked once the first job runs, not from inside the handler it waits for.
    RunWhenShown(Control(dialog, IDC_CANCEL_OPERATION),
                 [&] { QTimer::singleShot(0, [&] { ClickButton(dialog, IDC_CANCEL_OPERATION); }); });
    ClickButton(dialog, IDC_CHECKSUM_START);
    // Start is also enabled between the two jobs, but the presenter sees that and presses it again
    // before it returns, so what ends this wait is the end of the second job.
    EXPECT_TRUE(WaitFor([&] { return dialog.IsDlgItemEnabled(IDC_CHECKSUM_START); }));
    SetMessageBoxPresenter(real);
    EXPECT_EQ(Digest(), "900150983CD24FB0D6963F7D28E17F72");
    // The question is recorded first, then the first job's success while it is open, then the
    // second job's. A cancel that hit the second job would put the failure text in the last place.
    const std::vector<std::string> expected{question, "Succeed in calculating the checksum!",
                                            "Succeed in calculating the checksum!"};
    std::lock_guard lock(mutex);
    EXPECT_EQ(shown, expected);
}

TEST_F(ChecksumDialogTest, AJobRefusedMemoryOrAThreadIsReportedAndTheDialogComesBackToRest)
{
    WriteFile(dir / "abc", "abc");
    // The texts differ in their second line: the memory failure carries the system's message for
    // not_enough_memory, the thread failure has no reason to add.
    const struct {
        const char* label;
        ResourceCall call;
        std::string text;
    } kCases[] = {
        {"no memory for a block", ResourceCall::Memory,
         "Fail to complete the operation!\n" + std::make_error_code(std::errc::not_enough_memory).message()},
        {"no thread for the job", ResourceCall::Thread, "Fail to complete the operation!"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        dialog.SetDlgItemText(IDC_CHECKSUM_FILE, dir / "abc");
        dialog.EnableDlgItem(IDC_CHECKSUM_START, true);
        // Declared inside the loop, so the fault of one case is lifted before the next case
        // begins.
        ScopedFileFault fault(c.call, 1, 1);
        // Without a thread the box comes from the click itself.
        std::vector<SeenBox> seen;
        AnswerSoon(QMessageBox::Ok, seen);
        ClickButton(dialog, IDC_CHECKSUM_START);
        // One wait serves both cases: it returns at once if the box was answered during the click,
        // and otherwise gives the job time to raise it.
        EXPECT_TRUE(WaitFor([&] { return !seen.empty(); }));
        EXPECT_EQ(seen, std::vector<SeenBox>{InfoBox(c.text, "Error")});
        EXPECT_TRUE(WaitFor([&] { return dialog.IsDlgItemEnabled(IDC_CHECKSUM_START); }));
        EXPECT_FALSE(Control(dialog, IDC_CANCEL_OPERATION)->isVisible());
        // Rest means more than an enabled Start: Cancel is hidden again and the failed job has let
        // go of its file.
        EXPECT_TRUE(IsFree(dir / "abc"));
    }
}

TEST_F(ChecksumDialogTest, TheFocusStaysOnUsableControlsWhileAJobStartedFromStartRuns)
{
    WriteFile(dir / "big", RandomBytes(8 * TRANSFER_BLOCK_SIZE));
    dialog.SetDlgItemText(IDC_CHECKSUM_FILE, dir / "big");
    dialog.EnableDlgItem(IDC_CHECKSUM_START, true);
    // Start is disabled while the job runs, so focus placed on it has to move to another control
    // and come back afterwards.
    dialog.SetFocusDlgItem(IDC_CHECKSUM_START);
    std::vector<int> focus;
    QObject::connect(Control<QProgressBar>(dialog, IDC_PROGRESS), &QProgressBar::valueChanged, dialog.GetWindow(),
                     [&](int value) {
                         // The size test takes one sample, at the first progress above zero, and
                         // only after the sample that follows the click. Later values find two
                         // entries and add nothing.
                         if (value > 0 && focus.size() == 1)
                             focus.push_back(dialog.GetFocusDlgItem());
                     });
    ClickButton(dialog, IDC_CHECKSUM_START);
    focus.push_back(dialog.GetFocusDlgItem());
    ASSERT_TRUE(WaitFor([] { return VisibleBox() != nullptr; }));
    focus.push_back(dialog.GetFocusDlgItem());
    AnswerBox(QMessageBox::Ok, "Succeed in calculating the checksum!");
    ASSERT_TRUE(WaitFor([&] { return dialog.IsDlgItemEnabled(IDC_CHECKSUM_START); }));
    focus.push_back(dialog.GetFocusDlgItem());
    // The four samples in order: just after the click, during the reading, while the box is open,
    // and back at rest.
    EXPECT_EQ(focus,
              (std::vector<int>{IDC_CHECKSUM_FILE, IDC_CANCEL_OPERATION, IDC_CHECKSUM_FILE, IDC_CHECKSUM_START}));
}

TEST_F(ChecksumDialogTest, TheAlgorithmChosenNamesTheFieldAndMakesTheDigest)
{
    WriteFile(dir / "abc", "abc");
    auto* algorithms = Control<QComboBox>(dialog, IDC_CHECKSUM_ALGORITHM);
    // Chosen with the keys, two items down.
    algorithms->setFocus();
    // From MD5 the first key reaches SHA-1 and the second SHA-256.
    QTest::keyClick(algorithms, Qt::Key_Down);
    QTest::keyClick(algorithms, Qt::Key_Down);
    EXPECT_EQ(algorithms->currentText(), "SHA-256");
    EXPECT_EQ(dialog.GetDlgItemText(IDC_CHECKSUM_DIGEST_LABEL), "SHA-256 Checksum \uFF1A");
    // The accessible name follows the algorithm as the label does, but without the space and
    // colon.
    EXPECT_EQ(Control(dialog, IDC_CHECKSUM_DIGEST)->accessibleName(), "SHA-256 Checksum");
    EXPECT_EQ(Run(dir / "abc"), InfoBox("Succeed in calculating the checksum!", "Prompt"));
    EXPECT_EQ(Digest(), kAbcSha256);
    // With nothing expected there is nothing to compare, so a finished job leaves the verdict
    // empty.
    EXPECT_EQ(Verdict(), "");
}

TEST_F(ChecksumDialogTest, TheExpectedDigestChoosesItsAlgorithmAndTheVerdictIsReadable)
{
    WriteFile(dir / "abc", "abc");
    const std::string typed = "(as typed or pasted)";
    // The first case holds 64 digits once the prefix and the space are dropped, which makes it
    // SHA-256. The second differs in its first digit alone, b to c. The third has 32 digits, so
    // MD5.
    const struct {
        const char* label;
        std::string expected;
        std::string verdict;
    } kCases[] = {
        {"the same digits, spaced and prefixed", "sha256: ba7816bf 8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "The SHA-256 checksum matches the expected digest " + typed + "."},
        {"one digit changed", "ca7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "The SHA-256 checksum does NOT match the expected digest " + typed + "."},
        {"an MD5 digest", "900150983CD24FB0D6963F7D28E17F72",
         "The MD5 checksum matches the expected digest " + typed + "."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        // Starts the case afresh, so that an algorithm or verdict from the previous case can't
        // make this one pass.
        Renew();
        TypeExpected(c.expected);
        // Takes the second word of the verdict. In "The SHA-256 checksum" the name starts at 4 and
        // the next space is at 11, so 7 characters are taken: "SHA-256".
        const std::string algorithm = c.verdict.substr(4, c.verdict.find(' ', 4) - 4);
        // Chosen before anything is read.
        EXPECT_EQ(dialog.GetDlgItemText(IDC_CHECKSUM_ALGORITHM), algorithm);
        EXPECT_EQ(Run(dir / "abc"), InfoBox("Succeed in calculating the checksum!\n" + c.verdict, "Prompt"));
        EXPECT_EQ(Verdict(), c.verdict);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Control(dialog, IDC_CHECKSUM_VERDICT));
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), c.verdict);
    }
}

TEST_F(ChecksumDialogTest, AnExpectedTextThatIsNoDigestIsRefusedBeforeAnythingIsRead)
{
    WriteFile(dir / "abc", "abc");
    // Five digits fit no algorithm, 63 are one short of SHA-256, and the last names a checksum
    // file that does not exist.
    for (const std::string& text : {std::string("12345"), std::string(63, 'a'), dir / "no such.sha256"}) {
        SCOPED_TRACE(text);
        Renew();
        ChooseSoon({dir / "abc"});
        ClickButton(dialog, IDC_CHECKSUM_BROWSE);
        TypeExpected(text);
        std::vector<SeenBox> seen;
        AnswerSoon(QMessageBox::Ok, seen);
        ClickButton(dialog, IDC_CHECKSUM_START);
        // Checked straight after the click, with no wait: the refusal must come before a job
        // starts.
        EXPECT_EQ(seen, std::vector<SeenBox>{InfoBox("The expected checksum is not a digest: give its 32, 40, 64 or "
                                                     "128 hexadecimal digits, or a checksum file.",
                                                     "Error")});
        EXPECT_TRUE(dialog.IsDlgItemEnabled(IDC_CHECKSUM_START)) << "no job may start";
        EXPECT_EQ(Digest(), "");
    }
}

TEST_F(ChecksumDialogTest, AChecksumFileGivesTheLineOfTheFileOrIsCheckedWhole)
{
    WriteFile(dir / "abc", "abc");
    WriteFile(dir / "empty", "");
    // The list mixes two line forms, digest then name, and the tagged form with the name in
    // brackets, with digits in both cases. The first digest is that of no bytes at all, matching
    // the empty file.
    WriteFile(dir / "sums.sha256", std::string("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855  empty\n")
                                       + "SHA256 (abc) = " + kAbcSha256 + "\n");
    ChooseSoon({dir / "sums.sha256"});
    ClickButton(dialog, IDC_CHECKSUM_BROWSE_EXPECTED);
    EXPECT_EQ(Run(dir / "abc"),
              InfoBox("Succeed in calculating the checksum!\nThe SHA-256 checksum matches the expected digest (from "
                      "line 2 of " + (dir / "sums.sha256") + ").",
                      "Prompt"));
    EXPECT_EQ(Digest(), kAbcSha256);
    EXPECT_EQ(dialog.GetDlgItemText(IDC_CHECKSUM_ALGORITHM), "SHA-256");

    // Chosen as the file, with nothing expected, the list's files are checked.
    Renew();
    EXPECT_EQ(Run(dir / "sums.sha256"), InfoBox("2 of 2 files match.", "Prompt"));
    EXPECT_EQ(Verdict(), "2 of 2 files match.");
    // A list check covers several files, so there is no single digest to show.
    EXPECT_EQ(Digest(), "");

    // So is a list by the name it is published under, or by its lines.
    for (const char* name : {"SHA256SUMS", "sums.txt"}) {
        SCOPED_TRACE(name);
        // The copies stay in the same folder as the files they name, so the entries are still
        // found and the count stays at 2 of 2.
        WriteFile(dir / name, ReadFile(dir / "sums.sha256"));
        Renew();
        EXPECT_EQ(Run(dir / name), InfoBox("2 of 2 files match.", "Prompt"));
        EXPECT_EQ(Digest(), "");
    }
}
