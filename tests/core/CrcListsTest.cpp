/*
 * Checks the running CRC-32 against known values, the two list readers against small texts, and
 * the rule for which names count as bare. ReadList puts each text in a real file and hands it to
 * the reader it was given, so both list formats share one path. The tables state what each input
 * must yield; in those of the readers, badLine counts from 1 and 0 means that no line was bad.
 */
#include "core/Crc32.h"
#include "core/CrcLists.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace testing_support;

namespace {

// Feeds the bytes to one Crc32 in pieces, so that what it carries from one Update to the next is
// tested too. A step of 0 would never end. Empty bytes make no Update at all, and give the value
// of a fresh Crc32.
std::uint32_t CrcOf(const std::string& bytes, std::size_t step)
{
    Crc32 crc;
    // The last piece is cut to what is left: nine bytes in steps of 8 go in as 8 and then 1.
    for (std::size_t at = 0; at < bytes.size(); at += step)
        crc.Update(bytes.data() + at, std::min(step, bytes.size() - at));
    return crc.Value();
}

CrcList ReadList(const std::string& text, CrcList (*read)(CFile&))
{
    TempDir dir;
    WriteFile(dir / "list", text);
    CFile file;
    // EXPECT rather than ASSERT, because an ASSERT can only stand in a function that returns
    // nothing.
    EXPECT_TRUE(file.Open(dir / "list", CFile::openReadExclusive));
    return read(file);
}

} // namespace

TEST(Crc32Test, KnownValuesInAnyPieces)
{
    // The check values of the CRC-32 that zip and .sfv files use.
    const struct {
        std::string bytes;
        std::uint32_t crc;
    } kCases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {std::string(32, '\0'), 0x190A55ADu},
        {std::string(32, '\xFF'), 0xFF6CAB0Bu},
    };
    for (const auto& c : kCases) {
        // Steps below, at and above eight bytes; 64 is longer than any of the strings, so each
        // goes in whole.
        for (const std::size_t step : {1, 3, 8, 13, 64}) {
            SCOPED_TRACE(c.bytes.substr(0, 16) + " in pieces of " + std::to_string(step));
            EXPECT_EQ(CrcOf(c.bytes, step), c.crc);
        }
    }
    // The eight-byte steps and the bytes after them give what one byte at a time gives.
    const std::string random = RandomBytes(100003);
    // 100003 is 12500 times eight and three more, so the single Update ends with bytes that fill
    // no step of eight.
    EXPECT_EQ(CrcOf(random, random.size()), CrcOf(random, 1));
}

TEST(CrcListsTest, SfvLines)
{
    const struct {
        const char* label;
        std::string text;
        std::vector<std::pair<const char*, std::uint32_t>> entries;
        // Reading stops at the first bad line and keeps the entries before it: "a 12345678" and
        // then "b" gives one entry and badLine 2, while a bad first line hides the good second
        // one.
        std::uint64_t badLine;
    } kCases[] = {
        {"names and CRCs, comments and blank lines passed over",
         "; made by a tool\r\nm.avi.001 0a1B2c3D\r\n\r\nm.avi.002   FFFFFFFF\r\n", {{"m.avi.001", 0x0A1B2C3Du},
                                                                              {"m.avi.002", 0xFFFFFFFFu}}, 0},
        {"a name with spaces", "my movie.avi.001 00000001\n", {{"my movie.avi.001", 1u}}, 0},
        {"a CRC of seven digits", "a 1234567\n", {}, 1},
        {"a CRC that is not hexadecimal", "a 1234567g\nb 12345678\n", {}, 1},
        {"no name", "; x\n12345678\n", {}, 2},
        {"a bad line after good ones", "a 12345678\nb\n", {{"a", 0x12345678u}}, 2},
        {"a line too long", ("a 12345678\n" + std::string(70000, 'x') + " 12345678\n"), {{"a", 0x12345678u}}, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        const CrcList list = ReadList(c.text, ReadSfvList);
        EXPECT_EQ(list.badLine, c.badLine);
        // Must hold before the loop, which indexes the list read by the count expected.
        ASSERT_EQ(list.entries.size(), c.entries.size());
        for (std::size_t k = 0; k < c.entries.size(); ++k) {
            EXPECT_EQ(list.entries[k].name, c.entries[k].first);
            EXPECT_EQ(list.entries[k].crc, c.entries[k].second);
            // An .sfv line carries no size, and the entry has to say so rather than hold 0.
            EXPECT_FALSE(list.entries[k].size.has_value());
        }
    }
}

TEST(CrcListsTest, CrcFileOfASplit)
{
    const struct {
        const char* label;
        const char* text;
        // A key that is missing shows only at the end, so it is reported one past the last line:
        // two lines without a size give 3, and an empty text gives 1.
        std::uint64_t badLine;
    } kCases[] = {
        {"the three lines", "filename=m v.avi\r\nsize=1000000\r\ncrc32=0A1B2C3D\r\n", 0},
        {"in another order, keys in any case", "CRC32=0a1b2c3d\nSize=1000000\nFileName=m v.avi\n", 0},
        {"no size", "filename=m v.avi\ncrc32=0A1B2C3D\n", 3},
        {"no CRC", "filename=m v.avi\nsize=1000000\n", 3},
        {"a size that is no number", "filename=m v.avi\nsize=10k\ncrc32=0A1B2C3D\n", 2},
        {"a name given twice", "filename=m v.avi\nfilename=n\nsize=1000000\ncrc32=0A1B2C3D\n", 2},
        {"an unknown key", "filename=m v.avi\nsize=1000000\nmd5=00\ncrc32=0A1B2C3D\n", 3},
        {"a line with no key", "filename=m v.avi\nsize=1000000\ncrc32=0A1B2C3D\nand more\n", 4},
        {"empty", "", 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        const CrcList list = ReadList(c.text, ReadCrcFile);
        EXPECT_EQ(list.badLine, c.badLine);
        // Here a bad line leaves no entry, not even a partial one, unlike in an .sfv list. There
        // is then no first entry to look at.
        if (c.badLine != 0) {
            EXPECT_TRUE(list.entries.empty());
            continue;
        }
        ASSERT_EQ(list.entries.size(), 1u);
        EXPECT_EQ(list.entries[0].name, "m v.avi");
        EXPECT_EQ(list.entries[0].size, 1000000u);
        EXPECT_EQ(list.entries[0].crc, 0x0A1B2C3Du);
    }
}

TEST(CrcListsTest, OnlyBareNamesAreWritten)
{
    const struct {
        const char* name;
        // Device names are refused in any case and with any extension, even with a space before
        // the dot, but only as the whole stem: "nul.txt" is refused, "console.txt" and "COM10" are
        // not.
        bool bare;
    } kCases[] = {
        {"movie.avi", true},       {"my movie", true},    {"..movie", true},     {"console.txt", true},
        {"COM10", true},           {"", false},           {".", false},          {"..", false},
        {"../movie.avi", false},   {"d/movie.avi", false}, {"d\\movie.avi", false}, {"C:movie.avi", false},
        {"movie.avi:stream", false}, {"/etc/passwd", false}, {"CON", false},       {"nul.txt", false},
        {"Aux .avi", false},       {"com1", false},       {"LPT9.tar.gz", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsBareFileName(c.name), c.bare);
    }
}
