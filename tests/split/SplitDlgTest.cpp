/*
 * Drives the split dialog as a person would: an input is chosen, a size, a preset or a number of
 * parts is set, Start is clicked, the boxes that show are answered and compared, and the part
 * files are read back. Boxes that open inside a click or a change of text hold up that call, so
 * their answer is arranged beforehand with AnswerSoon(); a split's question and result are
 * answered afterwards with AnswerBox(). A split goes on after the click on Start returns, so a
 * test that starts another first waits until Start is enabled again. The last tests open the range
 * warning in the midst of other work and check that m_nSplitSize keeps the last valid number.
 */
#include "core/PartNames.h"
#include "core/Protocol.h"
#include "split/SplitDlg.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>

using namespace testing_support;

namespace {

const SeenBox kSucceeded = InfoBox("Succeed in splitting the file!", "Prompt");

// Differs from the box of a success in its title and text only.
SeenBox Error(const std::string& text)
{
    return InfoBox(text, "Error");
}

// Carries the program's name as its title and a warning icon, where the boxes made by Error() have
// the word itself as their title.
SeenBox Warning(const std::string& text)
{
    return {text, "Quorvane Partwright", QMessageBox::Warning, false};
}

// Looked up at each call, so that no pointer to the field is kept across a Renew() of the dialog.
QLineEdit* SizeField(const CSplitDlg& dialog)
{
    return Control<QLineEdit>(dialog, IDC_SPLIT_SIZE);
}

// A split dialog set up for an input file; its output folder is the file's.
class SplitDialogTest : public DialogTest<CSplitDlg> {
protected:
    // The chooser's answer is arranged first, since the click opens the chooser. Taking the input
    // also fills the output folder and enables Start, so a test can go on to the size at once.
    void Open(const std::string& input)
    {
        ChooseSoon({input});
        ClickButton(dialog, IDC_SPLIT_BROWSE_INPUT);
    }

    // The unit is the row in its box: 0 for bytes, 1 for KBytes, 2 for MBytes, 3 for GBytes.
    // KBytes count 1024, so a size of 100 with unit 1 makes parts of 102400 bytes.
    void SetSize(const char* size, int unit)
    {
        SizeField(dialog)->setText(size);
        Control<QComboBox>(dialog, IDC_SPLIT_UNIT)->setCurrentIndex(unit);
    }

    // Told by the cancel button, which is hidden when the dialog opens and again after a split. It
    // goes before the job has quite ended, so to start another split wait for the Start button
    // instead.
    bool Running() const { return dialog.IsDlgItemVisible(IDC_CANCEL_OPERATION); }

    // Picks the preset box's item with the arrow keys, as a person may.
    void ChoosePreset(int index)
    {
        auto* presets = Control<QComboBox>(dialog, IDC_SPLIT_PRESET);
        presets->setFocus();
        // The loops end only if each key moves the selection, so the index must be that of an item
        // and the box must be enabled. A number in the parts field disables it: empty that field
        // first.
        while (presets->currentIndex() < index)
            QTest::keyClick(presets, Qt::Key_Down);
        while (presets->currentIndex() > index)
            QTest::keyClick(presets, Qt::Key_Up);
    }

    void SetParts(const char* parts)
    {
        auto* field = Control<QLineEdit>(dialog, IDC_SPLIT_PARTS);
        // Cleared first, as the keys add to what the field holds; with no keys to type the field
        // is left empty, which means that no number of parts is asked for.
        field->clear();
        QTest::keyClicks(field, parts);
    }

    // Whether the size, its arrows and its unit take input.
    bool SizeEnabled() const
    {
        // The answer is the size field's state; that the arrows and the unit agree with it is
        // checked here, so a caller need not ask for them.
        const bool field = dialog.IsDlgItemEnabled(IDC_SPLIT_SIZE);
        EXPECT_EQ(dialog.IsDlgItemEnabled(IDC_SPLIT_SPIN), field);
        EXPECT_EQ(dialog.IsDlgItemEnabled(IDC_SPLIT_UNIT), field);
        return field;
    }
};

} // namespace

TEST_F(SplitDialogTest, OpensWithOneMByteAndOnlyTheInputEnabled)
{
    EXPECT_EQ(dialog.GetWindow()->windowTitle(), "Split - Quorvane Partwright");
    EXPECT_EQ(SizeField(dialog)->text(), "1");
    auto* unit = Control<QComboBox>(dialog, IDC_SPLIT_UNIT);
    EXPECT_EQ(unit->currentText(), "MBytes");
    ASSERT_EQ(unit->count(), 4);
    // The text begins with a space, which belongs to it and must be there in comparisons.
    EXPECT_EQ(unit->itemText(0), " Bytes");
    for (const int id : {IDC_SPLIT_OUTPUT_DIR, IDC_SPLIT_BROWSE_OUTPUT, IDC_SPLIT_START})
        EXPECT_FALSE(dialog.IsDlgItemEnabled(id)) << id;
    for (const int id : {IDC_PROGRESS, IDC_PERCENT, IDC_CANCEL_OPERATION})
        EXPECT_FALSE(dialog.IsDlgItemVisible(id)) << id;
    EXPECT_EQ(dialog.GetWindow()->focusWidget(), Control(dialog, IDC_SPLIT_INPUT_FILE));
    EXPECT_TRUE(Control<QPushButton>(dialog, IDC_SPLIT_START)->isDefault());
}

TEST_F(SplitDialogTest, ChoosingAnInputFillsTheOutputFolderAndEnablesStart)
{
    WriteFile(dir / "movie.avi", "x");
    Open(dir / "movie.avi");
    EXPECT_EQ(dialog.GetDlgItemText(IDC_SPLIT_INPUT_FILE), dir / "movie.avi");
    // The folder ends in a slash, both when it is derived from the input and, further down, when
    // it is chosen without one.
    EXPECT_EQ(dialog.GetDlgItemText(IDC_SPLIT_OUTPUT_DIR), dir.path().string() + "/");
    for (const int id : {IDC_SPLIT_OUTPUT_DIR, IDC_SPLIT_BROWSE_OUTPUT, IDC_SPLIT_START})
        EXPECT_TRUE(dialog.IsDlgItemEnabled(id)) << id;

    std::filesystem::create_directory(dir / "out");
    ChooseSoon({dir / "out"});
    ClickButton(dialog, IDC_SPLIT_BROWSE_OUTPUT);
    EXPECT_EQ(dialog.GetDlgItemText(IDC_SPLIT_OUTPUT_DIR), dir / "out/");
}

TEST_F(SplitDialogTest, TenBytesInPiecesOfThreeEndToEnd)
{
    WriteFile(dir / "ten.bin", "0123456789");
    Open(dir / "ten.bin");
    SetSize("3", 0);
    ClickButton(dialog, IDC_SPLIT_START);
    // Ten bytes in threes make three full parts and a fourth of one byte. The first answer accepts
    // this question, the second closes the result.
    EXPECT_EQ(AnswerBox(QMessageBox::Ok), SplitQuestion(4));
    EXPECT_EQ(AnswerBox(QMessageBox::Ok), kSucceeded);
    for (const auto& [k, bytes] : {std::pair{1u, "012"}, {2u, "345"}, {3u, "678"}, {4u, "9"}})
        EXPECT_EQ(ReadFile(PartPath(dir / "ten.bin", k)), bytes);
    EXPECT_FALSE(Running());
    EXPECT_EQ(Control<QProgressBar>(dialog, IDC_PROGRESS)->value(), 100);
    EXPECT_EQ(Control<QLabel>(dialog, IDC_PERCENT)->text(), "100%");
    // Start comes back once the job has ended, its result box included.
    EXPECT_TRUE(WaitFor([&] { return dialog.IsDlgItemEnabled(IDC_SPLIT_START); }));
}

TEST_F(SplitDialogTest, TheChecksumFileOnlyWhenItsBoxIsTicked)
{
    auto* box = Control<QCheckBox>(dialog, IDC_SPLIT_WRITE_CHECKSUMS);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Write a checksum file");
    EXPECT_FALSE(box->isChecked());
    WriteFile(dir / "ten.bin", "0123456789");
    Open(dir / "ten.bin");
    SetSize("3", 0);
    // Unticked first: the list written by the ticked run stays in the folder and would fail the
    // check that there is none.
    for (const bool ticked : {false, true}) {
        SCOPED_TRACE(ticked);
        // On the box itself, not on the empty end of its line.
        if (ticked)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
        EXPECT_EQ(box->isChecked(), ticked);
        ClickButton(dialog, IDC_SPLIT_START);
        EXPECT_EQ(AnswerBox(QMessageBox::Ok), SplitQuestion(4));
        EXPECT_EQ(AnswerBox(QMessageBox::Ok), kSucceeded);
        ASSERT_TRUE(WaitFor([&] { return dialog.IsDlgItemEnabled(IDC_SPLIT_START); }));
        EXPECT_EQ(Exists(dir / "ten.bin.sha256"), ticked);
    }
    const std::string list = ReadFile(dir / "ten.bin.sha256");
    // Five lines for four parts, so the list has one line besides those of the parts. The last
    // part's name is sought behind two spaces and before a line end, so it must stand there
    // without its folder.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 5);
    EXPECT_NE(list.find("  ten.bin.0004\n"), std::string::npos);
}

TEST_F(SplitDialogTest, PresetsFillTheSizeAndItsUnitAndTheTypedSizeComesBack)
{
    // In the order of the box's items, as the row serves as the index for both; the count is
    // therefore asserted before the loop. The FAT32 size goes beyond the 99999999 that can be
    // typed, so a preset is not held to that bound.
    constexpr struct {
        const char* preset;
        const char* size;
        const char* unit;
    } kCases[] = {
        {"Size as typed", "7", "GBytes"},
        {"Largest file on FAT32", "4294967295", " Bytes"},
        {"CD 700 MB", "720000", "KBytes"},
        {"DVD 4.7 GB", "4590208", "KBytes"},
        {"DVD DL 8.5 GB", "8343424", "KBytes"},
        {"BD 25 GB", "23866", "MBytes"},
        {"e-mail, 25 MB", "25", "MBytes"},
    };
    auto* presets = Control<QComboBox>(dialog, IDC_SPLIT_PRESET);
    ASSERT_EQ(presets->count(), static_cast<int>(std::size(kCases)));
    EXPECT_EQ(presets->currentIndex(), 0);
    // A size and unit that none of the presets has, so that their return at the end cannot be
    // taken for a preset's values left behind.
    SetSize("7", 3);
    for (int index = 0; index < presets->count(); ++index) {
        const auto& c = kCases[index];
        SCOPED_TRACE(c.preset);
        ChoosePreset(index);
        EXPECT_EQ(presets->currentText(), c.preset);
        EXPECT_EQ(SizeField(dialog)->text(), c.size);
        EXPECT_EQ(dialog.GetDlgItemText(IDC_SPLIT_UNIT), c.unit);
        // Only the first item leaves the size to the person; a preset locks it.
        EXPECT_EQ(SizeEnabled(), index == 0);
        // The FAT32 size's ten digits are seen whole.
        QLineEdit* field = SizeField(dialog);
        EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()), field->contentsRect().width() - 4);
    }
    ChoosePreset(0);
    EXPECT_EQ(SizeField(dialog)->text(), "7");
    EXPECT_EQ(dialog.GetDlgItemText(IDC_SPLIT_UNIT), "GBytes");
    EXPECT_TRUE(SizeEnabled());
    // The number behind the field must come back too, not only the text.
    EXPECT_EQ(dialog.m_nSplitSize, 7u);
}

TEST_F(SplitDialogTest, APresetOrEqualPartsSplitAndSayWhatTheyMake)
{
    WriteFile(dir / "nine.bin", "012345678");
    Open(dir / "nine.bin");
    // The part size is the file's size divided by the parts asked for, rounded up. Nine bytes in
    // four parts give 3, which makes only three pieces, while a size of 2 would make five, so four
    // cannot be had. In two parts the size is 5, leaving 4 for the last. The preset of 25 MBytes
    // is 26214400 bytes, more than the file has, hence one piece of 9.
    const struct {
        const char* label;
        int preset;
        const char* parts;
        std::string question;
        std::vector<std::uintmax_t> written;
    } kCases[] = {
        {"a preset larger than the file", 6, "",
         "The source file has 9 bytes, no more than one part of 26214400 bytes: it will be split into 1 piece, a copy "
         "of the whole file. Are you sure?",
         {9}},
        {"three equal parts", 0, "3",
         "Source file will be split into 3 pieces of 3 bytes, the last of them 3 bytes. Are you sure?", {3, 3, 3}},
        {"four asked, three made", 0, "4",
         "4 pieces were asked for, but no one size cuts 9 bytes into that many: source file will be split into 3 "
         "pieces of 3 bytes, the last of them 3 bytes. Are you sure?",
         {3, 3, 3}},
        {"parts over a preset", 1, "2",
         "Source file will be split into 2 pieces of 5 bytes, the last of them 4 bytes. Are you sure?", {5, 4}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        // Parts left by an earlier case would spoil the check below that none follows the last one
        // written. Three is the most that a case here writes.
        for (std::uint32_t k = 1; k <= 3; ++k)
            std::filesystem::remove(FileSystemPath(PartPath(dir / "nine.bin", k)));
        // Emptied before the preset is chosen, because a number left from the last case would keep
        // the preset box disabled.
        SetParts("");
        ChoosePreset(c.preset);
        SetParts(c.parts);
        EXPECT_EQ(SizeEnabled(), false);
        // Parts win over a preset: once a number is typed the preset box is disabled as well. In
        // the last case the preset alone would give one piece, not two.
        EXPECT_EQ(dialog.IsDlgItemEnabled(IDC_SPLIT_PRESET), *c.parts == 0);
        ClickButton(dialog, IDC_SPLIT_START);
        EXPECT_EQ(AnswerBox(QMessageBox::Ok), (SeenBox{c.question, "Prompt", QMessageBox::NoIcon, true}));
        EXPECT_EQ(AnswerBox(QMessageBox::Ok), kSucceeded);
        ASSERT_TRUE(WaitFor([&] { return dialog.IsDlgItemEnabled(IDC_SPLIT_START); }));
        for (std::size_t k = 1; k <= c.written.size(); ++k)
            EXPECT_EQ(std::filesystem::file_size(
                          FileSystemPath(PartPath(dir / "nine.bin", static_cast<std::uint32_t>(k)))),
                      c.written[k - 1]);
        // The part after the last must not exist, so no more pieces were written than the question
        // said.
        EXPECT_FALSE(Exists(PartPath(dir / "nine.bin", static_cast<std::uint32_t>(c.written.size() + 1))));
    }
    // Emptied, the parts field gives the size back.
    SetParts("");
    ChoosePreset(0);
    EXPECT_TRUE(SizeEnabled());
    EXPECT_TRUE(dialog.IsDlgItemEnabled(IDC_SPLIT_PRESET));
}

TEST_F(SplitDialogTest, StartChecksInputThenOutputThenTheFolder)
{
    // Cases with two faults fix the order of the checks: with a missing folder and 0 parts only
    // the folder is told. 0 and 10000 lie just outside the range on either side.
    const struct {
        const char* label;
        std::string input;
        std::string output;
        const char* parts;
        SeenBox box;
    } kCases[] = {
        {"no input", "", dir.path().string(), "", Error("Your input file name is empty!")},
        {"no output", dir / "f", "", "", Error("Your output file directory is empty!")},
        {"missing folder", dir / "f", dir / "gone/", "", Error("Your output file directory is incorrect or invalid!")},
        {"a file, not a folder", dir / "f", dir / "f", "", Error("Your output file directory is incorrect or invalid!")},
        {"the folder before the parts", dir / "f", dir / "gone/", "0",
         Error("Your output file directory is incorrect or invalid!")},
        {"no parts", dir / "f", dir.path().string(), "0", Error("The number of parts must be from 1 to 9999.")},
        {"more parts than the limit", dir / "f", dir.path().string(), "10000",
         Error("The number of parts must be from 1 to 9999.")},
    };
    WriteFile(dir / "f", "x");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        Renew();
        // Set by hand, since no input was chosen through the chooser, which is what enables Start.
        dialog.EnableDlgItem(IDC_SPLIT_START, true);
        dialog.SetDlgItemText(IDC_SPLIT_INPUT_FILE, c.input);
        dialog.SetDlgItemText(IDC_SPLIT_OUTPUT_DIR, c.output);
        SetParts(c.parts);
        std::vector<SeenBox> seen;
        AnswerSoon(QMessageBox::Ok, seen);
        ClickButton(dialog, IDC_SPLIT_START);
        // Compared as a whole list, so a second box behind the first would fail as well.
        EXPECT_EQ(seen, std::vector<SeenBox>{c.box});
    }
    EXPECT_FALSE(Exists(PartPath(dir / "f", 1)));
}

TEST_F(SplitDialogTest, SpinStaysWithinItsBounds)
{
    // An arrow at a bound leaves the number alone, and so it does with an empty field, which is
    // not filled in.
    constexpr struct {
        const char* start;
        const char* arrow;
        const char* after;
    } kCases[] = {
        {"99999999", "up", "99999999"}, {"99999998", "up", "99999999"}, {"1", "down", "1"},
        {"2", "down", "1"},             {"5", "up", "6"},               {"", "up", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.arrow);
        Renew();
        SizeField(dialog)->setText(c.start);
        Click(Control(dialog, IDC_SPLIT_SPIN)->findChild<QWidget*>(c.arrow));
        EXPECT_EQ(SizeField(dialog)->text(), c.after);
        // Holds for the emptied field too: the number behind it stays valid while the text is not
        // one.
        EXPECT_GE(dialog.m_nSplitSize, 1u);
    }
}

TEST_F(SplitDialogTest, SizeFieldRewritesZeroAndLeadingZeros)
{
    QLineEdit* field = SizeField(dialog);

    field->setText("5");
    field->selectAll();
    // Typed over the selection, the zero would be the whole text, so the field goes back to the 5
    // it had.
    QTest::keyClicks(field, "0");
    EXPECT_EQ(field->text(), "5");

    field->clear();
    // Inserted in one change, so the rewriting sees all four characters at once and takes off both
    // zeros.
    field->insert("0012");
    EXPECT_EQ(field->text(), "12");

    // Reads as 0 without being "0": warned about, and the size stays 12.
    std::vector<SeenBox> seen;
    // The warning opens inside setText(), which returns only when it is closed; an answer arranged
    // after that call would come too late.
    AnswerSoon(QMessageBox::Ok, seen);
    field->setText("00");
    EXPECT_EQ(seen, std::vector<SeenBox>{Warning("Enter an integer between 1 and 99999999.")});
    EXPECT_EQ(field->text(), "12");
    EXPECT_EQ(dialog.m_nSplitSize, 12u);
}

TEST_F(SplitDialogTest, AnEmptiedSizeIsWarnedAboutAndThePreviousNumberUsed)
{
    WriteFile(dir / "ten.bin", "0123456789");
    Open(dir / "ten.bin");
    SetSize("2", 0);
    // Emptying the field shows no box yet; the warning comes with Start.
    SizeField(dialog)->clear();
    std::vector<SeenBox> seen;
    AnswerSoon(QMessageBox::Ok, seen);
    ClickButton(dialog, IDC_SPLIT_START);
    EXPECT_EQ(seen, std::vector<SeenBox>{Warning("Enter a positive integer.")});
    // The question goes by the earlier 2, ten bytes making five pieces. Cancel here declines the
    // split before it begins.
    EXPECT_EQ(AnswerBox(QMessageBox::Cancel), SplitQuestion(5));
    // Only the dialog is left: the question has closed and no result follows.
    EXPECT_TRUE(WaitFor([] { return VisibleTopLevels().size() == 1; }));
}

TEST_F(SplitDialogTest, CancelAskedAndDeclinedThenAskedAndConfirmed)
{
    // Several blocks, so that a cancel seen after the first leaves a part visibly shorter than the
    // file.
    const std::string bytes = RandomBytes(4 * TRANSFER_BLOCK_SIZE);
    WriteFile(dir / "big.bin", bytes);
    Open(dir / "big.bin");
    // Larger than the file, so a single part takes it all and its length tells how far the split
    // came.
    SetSize("100", 2);
    // Declined first, which leaves a complete part; the confirmed run must then replace it with
    // the shorter one and not leave the old bytes behind.
    for (const auto answer : {QMessageBox::Cancel, QMessageBox::Ok}) {
        SCOPED_TRACE(answer == QMessageBox::Ok ? "confirmed" : "declined");
        std::vector<SeenBox> seen;
        // Asked while the split waits for its start to be shown.
        RunWhenShown(Control(dialog, IDC_CANCEL_OPERATION), [&] {
            AnswerSoon(answer, seen);
            ClickButton(dialog, IDC_CANCEL_OPERATION);
        });
        ClickButton(dialog, IDC_SPLIT_START);
        EXPECT_EQ(AnswerBox(QMessageBox::Ok), SplitQuestion(1));
        // Both conditions are needed: the cancel question has been answered, and the split has
        // come to its end, whether finished or broken off.
        ASSERT_TRUE(WaitFor([&] { return !seen.empty() && !Running(); }));
        const SeenBox ask{"Are you sure to cancel the process?", "Prompt", QMessageBox::NoIcon, true};
        EXPECT_EQ(seen, std::vector<SeenBox>{ask});
        if (answer == QMessageBox::Cancel) {
            EXPECT_EQ(AnswerBox(QMessageBox::Ok), kSucceeded);
            EXPECT_EQ(ReadFile(PartPath(dir / "big.bin", 1)), bytes);
        } else {
            // Gives a result box that should not come the time to show itself.
            QTest::qWait(50);
            EXPECT_EQ(VisibleTopLevels().size(), 1u) << "a cancelled split shows no result";
            // Seen at the first poll: one block was copied.
            EXPECT_EQ(ReadFile(PartPath(dir / "big.bin", 1)), bytes.substr(0, TRANSFER_BLOCK_SIZE));
        }
        // The next split can start only once this job has ended.
        EXPECT_TRUE(WaitFor([&] { return dialog.IsDlgItemEnabled(IDC_SPLIT_START); }));
    }
}

namespace {

// The answerer knows its box by this text and so leaves the split's question and result to the
// test.
const std::string kRangeWarning = "Enter an integer between 1 and 99999999.";

// Answers every range warning as soon as it shows, however deep the local
// loop in which it is shown.
class RangeWarningAnswerer {
public:
    // A timer goes on firing in whatever local loop runs on this thread, so it reaches a warning
    // opened inside a key press or another handler, where the test's own next line cannot run yet.
    RangeWarningAnswerer()
    {
        m_timer.callOnTimeout([this] {
            if (QMessageBox* box = VisibleBox(kRangeWarning)) {
                ++answered;
                Click(box->button(QMessageBox::Ok));
            }
        });
        m_timer.start(5);
    }

    // Tests ask for at least one and not an exact number, as the warning may open more than once.
    int answered = 0;

private:
    // Stops with the answerer at the end of the test's scope. The callback holds a pointer to the
    // object, and a QTimer member keeps that object from being copied or moved.
    QTimer m_timer;
};

// Deletes the "1" of "100" as a person does; the field reads "00" and the
// range warning opens. act runs while that warning is open.
void DeleteTheOne(QLineEdit* field, std::function<void()> act = {})
{
    // Queued before the key is pressed, because the key press does not return until the warning is
    // closed; the warning's own loop then runs it.
    if (act)
        QTimer::singleShot(0, std::move(act));
    // Behind the first digit, so that Backspace takes the 1 and leaves both zeros.
    field->setCursorPosition(1);
    QTest::keyClick(field, Qt::Key_Backspace);
}

} // namespace

// The field reads 00 when the arrow is pressed. Stepping from the last valid 100 gives 99 or 101,
// where stepping from the text would start at 0.
TEST_F(SplitDialogTest, AnArrowPressedWhileTheRangeWarningIsOpenStepsFromTheLastValidSize)
{
    const struct {
        const char* arrow;
        const char* after;
    } kCases[] = {{"down", "99"}, {"up", "101"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.arrow);
        Renew();
        SizeField(dialog)->setText("100");
        // Must be there before the key press, which would otherwise wait for an answer that nobody
        // gives.
        RangeWarningAnswerer answerer;
        DeleteTheOne(SizeField(dialog), [&] { Click(Control(dialog, IDC_SPLIT_SPIN)->findChild<QWidget*>(c.arrow)); });
        EXPECT_GE(answerer.answered, 1);
        EXPECT_EQ(SizeField(dialog)->text(), c.after);
        // The field and the number behind it must agree again after the warning.
        EXPECT_EQ(std::to_string(dialog.m_nSplitSize), c.after);
    }
}

TEST_F(SplitDialogTest, StartPressedWhileTheRangeWarningIsOpenSplitsByTheLastValidSize)
{
    const std::string bytes = RandomBytes(250);
    WriteFile(dir / "f.bin", bytes);
    Open(dir / "f.bin");
    SetSize("100", 0);
    RangeWarningAnswerer answerer;
    DeleteTheOne(SizeField(dialog), [&] { ClickButton(dialog, IDC_SPLIT_START); });
    // 250 bytes by 100 make parts of 100, 100 and 50. The box is named by its text, because the
    // range warning may be open at the same time and must not be taken for the question.
    EXPECT_EQ(AnswerBox(QMessageBox::Ok, SplitQuestion(3).text), SplitQuestion(3));
    EXPECT_EQ(AnswerBox(QMessageBox::Ok, kSucceeded.text), kSucceeded);
    EXPECT_EQ(ReadFile(PartPath(dir / "f.bin", 1)), bytes.substr(0, 100));
    EXPECT_EQ(ReadFile(PartPath(dir / "f.bin", 3)), bytes.substr(200));
    EXPECT_EQ(dialog.m_nSplitSize, 100u);
    // The test ends only when the input is free again, so the job does not outlast the dialog and
    // folder it works with.
    EXPECT_TRUE(WaitFor([&] { return IsFree(dir / "f.bin"); }));
}

TEST_F(SplitDialogTest, ProgressHandledWhileTheRangeWarningIsOpenKeepsTheLastValidSize)
{
    const std::string bytes = RandomBytes(50 * TRANSFER_BLOCK_SIZE);
    WriteFile(dir / "big.bin", bytes);
    Open(dir / "big.bin");
    // Parts of 102400 bytes, 160 of them, so the split has progress left to report while the
    // warning is open.
    SetSize("100", 1);
    RangeWarningAnswerer answerer;
    // The warning opens between two progress messages of the running split.
    auto* bar = Control<QProgressBar>(dialog, IDC_PROGRESS);
    // The zero timer puts the key press after the handler of this change and not inside it. The
    // connection serves once, so later changes do not delete again. Both functions use only the
    // fixture's dialog, which outlives them.
    QObject::connect(
        bar, &QProgressBar::valueChanged, bar,
        [&] { QTimer::singleShot(0, [&] { DeleteTheOne(SizeField(dialog)); }); }, Qt::SingleShotConnection);
    ClickButton(dialog, IDC_SPLIT_START);
    EXPECT_EQ(AnswerBox(QMessageBox::Ok, SplitQuestion(160).text), SplitQuestion(160));
    EXPECT_EQ(AnswerBox(QMessageBox::Ok, kSucceeded.text), kSucceeded);
    EXPECT_GE(answerer.answered, 1);
    // Progress handled while the field read 00 must not have taken that text for the size; the
    // field is put back to the last valid number.
    EXPECT_EQ(SizeField(dialog)->text(), "100");
    EXPECT_EQ(dialog.m_nSplitSize, 100u);
    // The last part starts after 159 full ones, at byte 16281600, so all the parts before it were
    // cut by the old size although the field had changed meanwhile.
    EXPECT_EQ(ReadFile(PartPath(dir / "big.bin", 160)), bytes.substr(159 * 102400));
    EXPECT_TRUE(WaitFor([&] { return IsFree(dir / "big.bin"); }));
}
