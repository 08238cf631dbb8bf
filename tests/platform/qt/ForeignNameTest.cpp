// Names that are not UTF-8, as an old archive or a USB stick has them in
// Latin-1: Müller.txt and Möller.txt show alike, each stray byte as U+FFFD,
// as does a third file really named so. The operations work on the file
// given, whatever its name shows.

#include "checksum/ChecksumDlg.h"
#include "compare/CompareDlg.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiSupport.h"

#include <QLineEdit>
#include <QTest>

using namespace testing_support;

namespace {

constexpr char kMuller[] = "M\xFCller.txt";
constexpr char kMoller[] = "M\xF6ller.txt";
constexpr char kShownAlike[] = "M\uFFFDller.txt";

} // namespace

using ForeignNameCompareTest = DialogTest<CCompareDlg>;
using ForeignNameChecksumTest = DialogTest<CChecksumDlg>;

TEST_F(ForeignNameCompareTest, TwoFilesThatShowAlikeAreCompared)
{
    WriteFile(dir / kMuller, "Mueller");
    WriteFile(dir / kMoller, "Moeller");
    // As the command line and a drop give them.
    dialog.SetDlgItemText(IDC_COMPARE_FIRST_FILE, dir / kMuller);
    dialog.SetDlgItemText(IDC_COMPARE_SECOND_FILE, dir / kMoller);
    dialog.EnableDlgItem(IDC_COMPARE_START, true);
    // Answered from the job's box, or from one shown at once without a job.
    std::vector<SeenBox> seen;
    AnswerSoon(QMessageBox::Ok, seen);
    ClickButton(dialog, IDC_COMPARE_START);
    EXPECT_TRUE(WaitFor([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, std::vector<SeenBox>{
                        InfoBox("The files are different!\nThe first difference is at byte 2.", "Prompt")});
    EXPECT_TRUE(WaitFor([&] { return dialog.IsDlgItemEnabled(IDC_COMPARE_START); }));
}

TEST_F(ForeignNameChecksumTest, TheFileGivenIsDigestedUntilTheFieldIsEdited)
{
    WriteFile(dir / kMuller, "abc");
    WriteFile(dir / kShownAlike, "another file");
    dialog.SetDlgItemText(IDC_CHECKSUM_FILE, dir / kMuller);
    EXPECT_EQ(dialog.GetDlgItemText(IDC_CHECKSUM_FILE), dir / kMuller);
    dialog.EnableDlgItem(IDC_CHECKSUM_START, true);
    ClickButton(dialog, IDC_CHECKSUM_START);
    EXPECT_EQ(AnswerBox(QMessageBox::Ok), InfoBox("Succeed in calculating the checksum!", "Prompt"));
    EXPECT_TRUE(WaitFor([&] { return !dialog.GetDlgItemText(IDC_CHECKSUM_DIGEST).empty(); }));
    EXPECT_EQ(dialog.GetDlgItemText(IDC_CHECKSUM_DIGEST), "900150983CD24FB0D6963F7D28E17F72");

    // Edited, the field holds what it shows.
    auto* field = Control<QLineEdit>(dialog, IDC_CHECKSUM_FILE);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(dialog.GetDlgItemText(IDC_CHECKSUM_FILE), (dir / kShownAlike).substr(0, (dir / kShownAlike).size() - 1));
}

TEST_F(ForeignNameChecksumTest, TheChooserGivesTheNameItShowsOrSaysWhyNot)
{
    // The chooser shows every name as text and takes only a text that names a
    // file: here the one really named with U+FFFD.
    const struct {
        const char* label;
        std::vector<const char*> files;
        // The name the field takes; none when the person is told why not.
        const char* taken;
    } kCases[] = {
        {"the only name that shows so", {kShownAlike}, kShownAlike},
        {"beside a name that shows alike", {kShownAlike, kMuller}, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        Renew();
        TempDir folder;
        for (const char* file : c.files)
            WriteFile(folder / file, file);
        std::vector<SeenBox> seen;
        OnChooserSoon([&](QFileDialog* chooser) {
            chooser->selectFile(QString::fromStdString(folder / kShownAlike));
            static_cast<QDialog*>(chooser)->accept();
            if (c.taken == nullptr)
                AnswerSoon(QMessageBox::Ok, seen);
        });
        ClickButton(dialog, IDC_CHECKSUM_BROWSE);
        EXPECT_EQ(dialog.GetDlgItemText(IDC_CHECKSUM_FILE), c.taken != nullptr ? folder / c.taken : "");
        std::vector<SeenBox> boxes;
        if (c.taken == nullptr)
            boxes.push_back({folder / kShownAlike
                                 + " shows as another name in its folder does: its name is not UTF-8, and which of "
                                   "them was chosen cannot be told. Drop the file here from a file manager, or "
                                   "rename it.",
                             "Error", QMessageBox::Warning, false});
        EXPECT_EQ(seen, boxes);
    }
}
