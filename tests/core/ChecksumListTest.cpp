#include "core/ChecksumList.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace testing_support;

namespace {

constexpr const char* kMd5 = "900150983cd24fb0d6963f7d28e17f72";
constexpr const char* kSha1 = "a9993e364706816aba3e25717850c26c9cd0d89d";
constexpr const char* kSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr const char* kSha512 = "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                                "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f";

// An entry as "algorithm digits name", or "malformed".
std::string Show(const std::optional<ChecksumEntry>& entry)
{
    if (!entry)
        return "malformed";
    return std::string(NamesOf(entry->digest.algorithm).option) + " " + entry->digest.digits + " " + entry->name;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

TEST(ChecksumListTest, EachFormTheSystemToolsWriteParses)
{
    const std::string md5 = kMd5;
    const std::string sha1 = kSha1;
    const std::string sha256 = kSha256;
    const std::string sha512 = kSha512;
    const struct {
        std::string line;
        std::string entry;
    } kCases[] = {
        {md5 + "  movie.avi", "md5 " + md5 + " movie.avi"},
        {md5 + " *movie.avi", "md5 " + md5 + " movie.avi"},
        {sha1 + "  a b  c", "sha1 " + sha1 + " a b  c"},
        {sha256 + "  sub/disk.img\r", "sha256 " + sha256 + " sub/disk.img"},
        {sha512 + " *x", "sha512 " + sha512 + " x"},
        {Upper(sha256) + "  upper", "sha256 " + sha256 + " upper"},
        {"\\" + sha256 + "  back\\\\slash\\nnew", "sha256 " + sha256 + " back\\slash\nnew"},
        {"SHA256 (disk.img) = " + sha256, "sha256 " + sha256 + " disk.img"},
        {"MD5 (a (1)) = b) = " + md5, "md5 " + md5 + " a (1)) = b"},
        {"SHA1 (x) = " + sha1, "sha1 " + sha1 + " x"},
        {"SHA512 (x) = " + sha512, "sha512 " + sha512 + " x"},
        {"\\SHA256 (a\\nb) = " + sha256, "sha256 " + sha256 + " a\nb"},
        // What does not parse.
        {"", "malformed"},
        {md5, "malformed"},
        {md5 + " movie.avi", "malformed"},
        {md5 + "  ", "malformed"},
        {md5.substr(1) + "  short", "malformed"},
        {md5.substr(1) + "g  nothex", "malformed"},
        {"SHA256 (x) = " + md5, "malformed"},
        {"SHA384 (x) = " + md5, "malformed"},
        {"sha256 (x) = " + sha256, "malformed"},
        {"SHA256 (x)= " + sha256, "malformed"},
        {"\\" + sha256 + "  bad\\escape", "malformed"},
        {"\\" + sha256 + "  ends\\", "malformed"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Show(ParseChecksumLine(c.line)), c.entry);
    }
}

TEST(ChecksumListTest, AnExpectedTextIsADigestWhoseLengthNamesItsAlgorithm)
{
    const std::string sha256 = kSha256;
    const struct {
        std::string text;
        const char* algorithm; // nullptr: no digest
        const char* digits;
    } kCases[] = {
        {kMd5, "md5", kMd5},
        {kSha1, "sha1", kSha1},
        {sha256, "sha256", kSha256},
        {kSha512, "sha512", kSha512},
        {Upper(sha256), "sha256", kSha256},
        {" ba7816bf 8f01cfea\t414140de5dae2223b00361a396177a9cb410ff61f20015ad\n", "sha256", kSha256},
        {"sha256:" + sha256, "sha256", kSha256},
        {"SHA-256: " + sha256, "sha256", kSha256},
        {"", nullptr, ""},
        {sha256.substr(0, 63), nullptr, ""},
        {sha256 + "0", nullptr, ""},
        {std::string(96, 'a'), nullptr, ""},
        {sha256.substr(0, 63) + "x", nullptr, ""},
        {"md5:" + sha256, nullptr, ""},
        {"crc32:" + sha256, nullptr, ""},
        {"/home/me/disk.img.sha256", nullptr, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        const std::optional<ExpectedDigest> expected = ParseExpectedDigest(c.text);
        ASSERT_EQ(expected.has_value(), c.algorithm != nullptr);
        if (expected) {
            EXPECT_STREQ(NamesOf(expected->algorithm).option, c.algorithm);
            EXPECT_EQ(expected->digits, c.digits);
        }
    }
}

TEST(ChecksumListTest, TheReaderNumbersEveryLineAndPassesOverOnlyComments)
{
    TempDir dir;
    const std::string sha256 = kSha256;
    const std::string longLine = sha256 + "  " + std::string(3 * ChecksumListReader::kMaxLine, 'n');
    WriteFile(dir / "list.sha256", "# made by hand\n" + sha256 + "  one\r\nnot a line\n" + longLine + "\n\n"
                                       + sha256 + " *last");
    CFile file;
    ASSERT_TRUE(file.Open(dir / "list.sha256", CFile::openReadExclusive));
    ChecksumListReader reader(file);
    std::vector<std::string> lines;
    for (ChecksumListReader::Line line; reader.Next(line);)
        lines.push_back(std::to_string(line.number) + " " + (line.entry ? line.entry->name : "malformed"));
    EXPECT_EQ(lines, (std::vector<std::string>{"2 one", "3 malformed", "4 malformed", "5 malformed", "6 last"}));
}

TEST(ChecksumListTest, NamesAreTakenFromTheListsFolder)
{
    EXPECT_TRUE(SamePathText(ListedPath("/data/sums/list.sha256", "disk.img"), "/data/sums/disk.img"));
    EXPECT_TRUE(SamePathText(ListedPath("/data/sums/list.sha256", "../disk.img"), "/data/disk.img"));
    EXPECT_TRUE(SamePathText(ListedPath("list.sha256", "disk.img"), "disk.img"));
    EXPECT_FALSE(SamePathText(ListedPath("/data/sums/list.sha256", "disk.img"), "/data/disk.img"));
}
