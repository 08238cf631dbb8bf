// What a screen reader hears: each field named after the label before it,
// buttons by their texts, the progress bar by its percentage, links as links.

#include "app/AboutDlg.h"
#include "app/PartwrightDlg.h"
#include "checksum/ChecksumDlg.h"
#include "compare/CompareDlg.h"
#include "join/JoinDlg.h"
#include "split/SplitDlg.h"
#include "tests/support/UiSupport.h"

#include <QAccessible>
#include <QAccessibleValueInterface>

using namespace testing_support;

namespace {

// Adds nothing to UiTest; it only gives these tests a suite name of their own.
class AccessibilityTest : public UiTest {};

// Qt owns the interface, so the caller must not delete it, and it is good only as long as the
// control lives. The result may be null, so each test asserts on it before use.
QAccessibleInterface* Accessible(const CDialog& dialog, int id)
{
    return QAccessible::queryAccessibleInterface(Control(dialog, id));
}

} // namespace

TEST_F(AccessibilityTest, FieldsAreNamedByTheirLabelsAndButtonsByTheirTexts)
{
    const std::string kJoinNote = "Destination file will be joined in the order as source file list.";
    // Each row carries a function that makes its dialog, so every control is checked in a fresh
    // one. Several rows expect one name: the size field, its spin box, the unit and the preset all
    // follow the label "Split file size".
    const struct {
        std::unique_ptr<CDialog> (*make)();
        int id;
        std::string name;
        QAccessible::Role role;
    } kCases[] = {
        {Make<CSplitDlg>, IDC_SPLIT_INPUT_FILE, "Input file", QAccessible::EditableText},
        {Make<CSplitDlg>, IDC_SPLIT_OUTPUT_DIR, "Output file directory", QAccessible::EditableText},
        {Make<CSplitDlg>, IDC_SPLIT_SIZE, "Split file size", QAccessible::EditableText},
        {Make<CSplitDlg>, IDC_SPLIT_SPIN, "Split file size", QAccessible::SpinBox},
        {Make<CSplitDlg>, IDC_SPLIT_UNIT, "Split file size", QAccessible::ComboBox},
        {Make<CSplitDlg>, IDC_SPLIT_PRESET, "Split file size", QAccessible::ComboBox},
        {Make<CSplitDlg>, IDC_SPLIT_PARTS, "Equal parts", QAccessible::EditableText},
        {Make<CSplitDlg>, IDC_SPLIT_BROWSE_INPUT, "...", QAccessible::Button},
        {Make<CSplitDlg>, IDC_SPLIT_START, "Start Split", QAccessible::Button},
        {Make<CJoinDlg>, IDC_JOIN_SOURCES, "Source File list", QAccessible::List},
        {Make<CJoinDlg>, IDC_JOIN_DESTINATION, kJoinNote, QAccessible::EditableText},
        {Make<CJoinDlg>, IDC_JOIN_MOVE_DOWN, "Move Down", QAccessible::Button},
        {Make<CCompareDlg>, IDC_COMPARE_FIRST_FILE, "First File", QAccessible::EditableText},
        {Make<CCompareDlg>, IDC_COMPARE_SECOND_FILE, "Second File", QAccessible::EditableText},
        {Make<CChecksumDlg>, IDC_CHECKSUM_FILE, "File", QAccessible::EditableText},
        {Make<CChecksumDlg>, IDC_CHECKSUM_DIGEST, "MD5 Checksum", QAccessible::EditableText},
        {Make<CChecksumDlg>, IDC_CHECKSUM_ALGORITHM, "Algorithm", QAccessible::ComboBox},
        {Make<CChecksumDlg>, IDC_CHECKSUM_EXPECTED, "Expected", QAccessible::EditableText},
        {Make<CChecksumDlg>, IDC_CANCEL_OPERATION, "Cancel", QAccessible::Button},
        {Make<CPartwrightDlg>, IDC_HUB_CHECKSUM, "Checksum", QAccessible::Button},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop, so the dialog outlives every use of the interface taken from
        // it and is gone before the next row.
        const std::unique_ptr<CDialog> dialog = c.make();
        ASSERT_TRUE(dialog->Create());
        QAccessibleInterface* accessible = Accessible(*dialog, c.id);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), c.name);
        EXPECT_EQ(accessible->role(), c.role);
        // A combo box is named by its label, so its current choice must be told separately, as its
        // value. It is compared with the dialog's own text, and no default is written down here.
        if (c.role == QAccessible::ComboBox) {
            EXPECT_EQ(accessible->text(QAccessible::Value).toStdString(), dialog->GetDlgItemText(c.id));
        }
        dialog->EndDialog(IDCANCEL);
    }
}

TEST_F(AccessibilityTest, TheProgressBarTellsItsPercentage)
{
    CSplitDlg dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.SetProgressPos(IDC_PROGRESS, 40);
    QAccessibleInterface* accessible = Accessible(dialog, IDC_PROGRESS);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::ProgressBar);
    // Null for a control without a numeric value, so it is asserted before the range is read.
    QAccessibleValueInterface* value = accessible->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 100);
    // With a range of 0 to 100 the position is the percentage itself: 40 set above is heard as 40.
    EXPECT_EQ(value->currentValue().toInt(), 40);
    dialog.EndDialog(IDCANCEL);
}

TEST_F(AccessibilityTest, TheLinksAreLinksNamedByTheirAddresses)
{
    // Both dialogs use the same control id for their link, so one body serves them.
    for (const auto make : {Make<CPartwrightDlg>, Make<CAboutDlg>}) {
        const std::unique_ptr<CDialog> dialog = make();
        ASSERT_TRUE(dialog->Create());
        // The title is read only after Create, when there is a window to ask.
        SCOPED_TRACE(dialog->GetWindow()->windowTitle().toStdString());
        QAccessibleInterface* accessible = Accessible(*dialog, IDC_LINK);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Link);
        const std::string address = dialog->GetDlgItemText(IDC_LINK);
        // The name is compared with the dialog's own text, and two empty strings would be equal as
        // well. This check rules that out, and its prefix admits both http and https.
        EXPECT_TRUE(address.starts_with("http")) << address;
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), address);
        dialog->EndDialog(IDCANCEL);
    }
}
