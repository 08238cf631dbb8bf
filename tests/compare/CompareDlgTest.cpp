/*
 * Drives the file comparison dialog through its controls and checks which buttons are enabled and
 * which boxes appear. The DialogTest fixture supplies the dialog and a temporary folder. Choosers
 * and boxes that open during a click have their answer arranged beforehand, while the box of a
 * comparison job is answered after the click.
 */
#include "compare/CompareDlg.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiSupport.h"

using namespace testing_support;

using CompareDialogTest = DialogTest<CCompareDlg>;

TEST_F(CompareDialogTest, EachChooserEnablesTheNextStep)
{
    WriteFile(dir / "a", "x");
    EXPECT_FALSE(dialog.IsDlgItemEnabled(IDC_COMPARE_BROWSE_SECOND));
    EXPECT_FALSE(dialog.IsDlgItemEnabled(IDC_COMPARE_START));
    // A cancelled chooser must leave the second button disabled, so it is the choice of a file
    // that enables it and not the click.
    CancelChooserSoon();
    ClickButton(dialog, IDC_COMPARE_BROWSE_FIRST);
    EXPECT_FALSE(dialog.IsDlgItemEnabled(IDC_COMPARE_BROWSE_SECOND));

    ChooseSoon({dir / "a"});
    ClickButton(dialog, IDC_COMPARE_BROWSE_FIRST);
    EXPECT_EQ(dialog.GetDlgItemText(IDC_COMPARE_FIRST_FILE), dir / "a");
    EXPECT_TRUE(dialog.IsDlgItemEnabled(IDC_COMPARE_BROWSE_SECOND));
    EXPECT_FALSE(dialog.IsDlgItemEnabled(IDC_COMPARE_START));

    // The same file may be chosen twice; the dialog does not refuse it at this stage.
    ChooseSoon({dir / "a"});
    ClickButton(dialog, IDC_COMPARE_BROWSE_SECOND);
    EXPECT_EQ(dialog.GetDlgItemText(IDC_COMPARE_SECOND_FILE), dir / "a");
    EXPECT_TRUE(dialog.IsDlgItemEnabled(IDC_COMPARE_START));
}

TEST_F(CompareDialogTest, StartCompareChecksAndReportsTheOutcome)
{
    WriteFile(dir / "a", "same");
    WriteFile(dir / "b", "same");
    WriteFile(dir / "c", "diff");
    WriteFile(dir / "d", "sam");
    // Equal path texts are answered by the check alone, without opening anything, so even a file
    // that does not exist counts as equal to itself. Two blanks are not empty and go on to the
    // job, which fails to open them. Byte positions count from 1: "same" and "sam" part at byte 4,
    // just past the 3 bytes of the shorter file.
    const struct {
        const char* label;
        std::string first;
        std::string second;
        bool fromJob;
        SeenBox box;
    } kCases[] = {
        {"both empty", "", "", false, InfoBox("First file is empty!", "Prompt")},
        {"second empty", dir / "a", "", false, InfoBox("Second file is empty!", "Prompt")},
        {"the same text, even of no file", dir / "none", dir / "none", false,
         InfoBox("No difference is found between the files!", "Prompt")},
        {"identical files", dir / "a", dir / "b", true, InfoBox("No difference is found between the files!", "Prompt")},
        {"different files", dir / "a", dir / "c", true,
         InfoBox("The files are different!\nThe first difference is at byte 1.", "Prompt")},
        {"the second the start of the first", dir / "a", dir / "d", true,
         InfoBox("The files are different!\nThe first difference is at byte 4.\n"
                 "The second file is the start of the first: it is shorter, 3 bytes.",
                 "Prompt")},
        {"blanks only", "  ", dir / "a", true, InfoBox("Fail to open the file!\n  \nNo such file or directory", "Error")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        // Each case gets a fresh dialog, so no text or button state carries over from the one
        // before.
        Renew();
        // The paths are set directly and not through the choosers, which would have enabled the
        // start button, so it is enabled by hand.
        dialog.EnableDlgItem(IDC_COMPARE_START, true);
        dialog.SetDlgItemText(IDC_COMPARE_FIRST_FILE, c.first);
        dialog.SetDlgItemText(IDC_COMPARE_SECOND_FILE, c.second);
        // A check waits for its box; a job shows its outcome from its own thread.
        std::vector<SeenBox> seen;
        if (!c.fromJob)
            AnswerSoon(QMessageBox::Ok, seen);
        // For a check the box opens and is answered within this click, so its answer had to be
        // arranged above; for a job the box is picked up afterwards.
        ClickButton(dialog, IDC_COMPARE_START);
        if (c.fromJob) {
            seen.push_back(AnswerBox(QMessageBox::Ok));
            // The next comparison can start once this job has ended, its box included.
            EXPECT_TRUE(WaitFor([&] { return dialog.IsDlgItemEnabled(IDC_COMPARE_START); }));
        }
        EXPECT_EQ(seen, std::vector<SeenBox>{c.box});
    }
}

TEST_F(CompareDialogTest, CloseEndsTheDialogAsAccepted)
{
    ClickButton(dialog, IDC_COMPARE_CLOSE);
    EXPECT_FALSE(dialog.GetWindow()->isVisible());
    // Closing counts as accepting: the result is IDOK, not a cancel.
    EXPECT_EQ(dialog.GetWindow()->result(), IDOK);
}
