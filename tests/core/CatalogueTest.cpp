/*
 * Checks the program's numbered texts: which numbers hold one, that chosen texts keep their exact
 * wording, and how they are filled in and shown. LoadString gives the raw text, FormatString puts
 * values into it, and ShowMessage passes text and caption to a box that ScriptedBoxes answers.
 */
#include "core/Catalogue.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

TEST(CatalogueTest, HoldsEveryNumberButOneHundredTen)
{
    // 110 is the one gap in 101 to 182, and must come back empty rather than fail.
    for (int id = 101; id <= 182; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(LoadString(id).empty(), id == 110);
    }
    // One number past either end gives an empty text as well.
    EXPECT_EQ(LoadString(100), "");
    EXPECT_EQ(LoadString(183), "");
    // The part sizes, equal parts and the room before writing.
    for (int id = IDS_PRESET_NONE; id <= IDS_OPTIONS_EXCLUSIVE; ++id) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(LoadString(id).empty());
    }
    EXPECT_EQ(LoadString(IDS_OPTIONS_EXCLUSIVE + 1), "");
}

TEST(CatalogueTest, TextsAreKeptLetterForLetter)
{
    // The wording is fixed as it stands, "splitted" included; correcting a text breaks this test.
    constexpr struct {
        int id;
        const char* text;
    } kCases[] = {
        {101, "&About Quorvane Partwright"},
        {103, "All Files(*.*)||"},
        {116, "Fail to create the file"},
        {126, "Source file will be splitted to more than %d pieces, which is not allowed!"},
        {129, "%d files in total will be joined together into the destination file of %llu bytes. Are you sure?"},
        {132, "Fail to read file %s!"},
        {133, "Fail to write file %s!"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(LoadString(c.id), c.text);
    }
}

TEST(CatalogueTest, FormatsFillInPrintfStyleWithoutSeparators)
{
    EXPECT_EQ(FormatString(IDS_CONFIRM_SPLIT, 4), "Source file will be splitted to 4 pieces. Are you sure?");
    // The ULL suffix matches the %llu in the text, and the value is too large for 32 bits, so a
    // narrowed argument would show.
    EXPECT_EQ(FormatString(IDS_CONFIRM_JOIN, 3, 6000000000ULL),
              "3 files in total will be joined together into the destination file of 6000000000 bytes. Are you sure?");
    // A path is put in unchanged, % signs and all.
    EXPECT_EQ(FormatString(IDS_NAMED_OPEN_FAILED, std::string("/tmp/100% new.bin")),
              "Fail to open file /tmp/100% new.bin!");
}

TEST(CatalogueTest, ShowMessageUsesTheCatalogueCaption)
{
    ScriptedBoxes boxes;
    // IDCANCEL is the scripted answer, so getting it back shows that ShowMessage returns the
    // user's choice.
    boxes.answers = {IDCANCEL};
    EXPECT_EQ(ShowMessage(IDS_CONFIRM_CANCEL, IDS_CAPTION_PROMPT, MB_OKCANCEL), IDCANCEL);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Are you sure to cancel the process?");
    EXPECT_EQ(boxes.shown[0].caption, "Prompt");
    EXPECT_EQ(boxes.shown[0].flags, MB_OKCANCEL);
}
