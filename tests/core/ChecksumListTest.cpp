/*
 * Pins down how checksum lists are recognised, read and written. Single lines and pasted digests
 * go through the parsers as tables of input and expected result, and whole lists are written to a
 * temporary folder, opened as a CFile and drained through a ChecksumListReader. The writing side
 * is checked by parsing its lines again and, outside Windows, by running sha256sum on them. The
 * last tests cover how a listed name is shown in a report and which file on disk it is taken as.
 * The tests share only the digest constants and the three helpers, so each can run alone.
 */
#include "core/ChecksumList.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace testing_support;

namespace {

// The four digests have 32, 40, 64 and 128 digits. The bare forms carry no algorithm name, so the
// length alone decides it, and a digit added or lost here would change what the tables mean. They
// are in lower case because the parsers are expected to give digits back that way.
constexpr const char* kMd5 = "900150983cd24fb0d6963f7d28e17f72";
constexpr const char* kSha1 = "a9993e364706816aba3e25717850c26c9cd0d89d";
// This must be the digest of the content "abc": the test that runs sha256sum writes files of that
// content and needs them to match.
constexpr const char* kSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// The two literals join into one string of 64 + 64 digits. The expected-digest table cuts it at
// the same place to test a digest broken over two lines.
constexpr const char* kSha512 = "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                                "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f";

// An entry as "algorithm digits name", or "malformed".
std::string Show(const std::optional<ChecksumEntry>& entry)
{
    // An unparsed line becomes a plain word, so the tables can hold good and bad lines in one
    // column.
    if (!entry)
        return "malformed";
    // The name stands last because it may hold blanks itself; the algorithm and the digits before
    // it hold none, so the text can be read in one way only.
    return std::string(NamesOf(entry->digest.algorithm).option) + " " + entry->digest.digits + " " + entry->name;
}

// Every line the reader gives, as "number name", or "number malformed".
std::vector<std::string> Lines(ChecksumListReader& reader)
{
    std::vector<std::string> lines;
    // One Line is filled again by each call of Next, and the loop ends when Next returns false. A
    // line without an entry is still listed with its number, so a test sees the difference between
    // a malformed line and one passed over.
    for (ChecksumListReader::Line line; reader.Next(line);)
        lines.push_back(std::to_string(line.number) + " " + (line.entry ? line.entry->name : "malformed"));
    return lines;
}

// Works on its own copy, so the caller's digest stays in lower case for the expected column.
std::string Upper(std::string text)
{
    // toupper is undefined for negative values other than EOF, hence the step through unsigned
    // char where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

TEST(ChecksumListTest, EachFormTheSystemToolsWriteParses)
{
    // Copied into strings because the tables build their lines with +, which cannot join two
    // character pointers.
    const std::string md5 = kMd5;
    const std::string sha1 = kSha1;
    const std::string sha256 = kSha256;
    const std::string sha512 = kSha512;
    const struct {
        // The digest is followed by a blank and then by a second blank or "*", and whatever comes
        // next belongs to the name. With three blanks the third is therefore kept: the name is "
        // spaced". A leading backslash says that the name is escaped, so "ends\\r" gives a name
        // ending in a carriage return, while a raw one at the line's end is dropped.
        std::string line;
        // In the form with parentheses the last ") = " ends the name: "MD5 (a (1)) = b) = ..."
        // names "a (1)) = b". Stopping at the first one would cut it to "a (1)".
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
        // As sha256sum -c takes them too: one space or a tab before the name,
        // blanks before the line, any around "=".
        {md5 + " movie.avi", "md5 " + md5 + " movie.avi"},
        {md5 + "\tmovie.avi", "md5 " + md5 + " movie.avi"},
        {md5 + "\t*movie.avi", "md5 " + md5 + " movie.avi"},
        {md5 + "   spaced", "md5 " + md5 + "  spaced"},
        {" \t" + md5 + "  indented", "md5 " + md5 + " indented"},
        {"\\" + md5 + "  ends\\r", "md5 " + md5 + " ends\r"},
        {"SHA256 (x)= " + sha256, "sha256 " + sha256 + " x"},
        {"SHA256(x) =\t" + sha256, "sha256 " + sha256 + " x"},
        // What does not parse.
        {"", "malformed"},
        {" \t", "malformed"},
        {md5, "malformed"},
        {md5 + " ", "malformed"},
        {md5 + "  ", "malformed"},
        {md5 + " *", "malformed"},
        {md5.substr(1) + "  short", "malformed"},
        {md5.substr(1) + "g  nothex", "malformed"},
        {"SHA256 (x) = " + md5, "malformed"},
        {"SHA384 (x) = " + md5, "malformed"},
        {"sha256 (x) = " + sha256, "malformed"},
        {"SHA-256 (x) = " + sha256, "malformed"},
        {"SHA256 (x) = " + sha256 + " ", "malformed"},
        {"SHA256 () = " + sha256, "malformed"},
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
    // Blanks inside a digest are dropped, also the no-break ones given as UTF-8 bytes, but only
    // where digits make up the whole text: the same split digest followed by a name is refused. An
    // algorithm written in front must agree with the length, so "md5:" before 64 digits is no
    // digest, and 96 digits match no length taken here. Some literals are split after an escape
    // such as \xA0 because the digits behind it would otherwise be read as part of it.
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
        {"ba7816bf\xC2\xA0" "8f01cfea\xE2\x80\xAF" "414140de5dae2223b00361a396177a9cb410ff61f20015ad", "sha256", kSha256},
        {std::string(kSha512).substr(0, 64) + "\n" + std::string(kSha512).substr(64), "sha512", kSha512},
        // A line as the system tools print it: the digest, then its file's name.
        {std::string(kMd5) + "  movie.avi", "md5", kMd5},
        {std::string(kMd5) + " *movie.avi\n", "md5", kMd5},
        {std::string(kMd5) + "\tmovie.avi", "md5", kMd5},
        {std::string(kMd5) + "\xC2\xA0\xC2\xA0movie.avi", "md5", kMd5},
        {sha256 + "  abc", "sha256", kSha256},
        {std::string(kMd5) + "  " + kMd5, "md5", kMd5},
        {std::string(kSha1) + "  " + kSha1 + "  name", "sha1", kSha1},
        {"sha256: " + sha256 + "  disk.img", "sha256", kSha256},
        {"\\" + sha256 + "  a\\nb", "sha256", kSha256},
        {"SHA256 (disk.img) = " + sha256, "sha256", kSha256},
        {"", nullptr, ""},
        {" \xC2\xA0\t\n", nullptr, ""},
        {sha256.substr(0, 8) + " " + sha256.substr(8) + "  disk.img", nullptr, ""},
        {sha256.substr(0, 8) + " " + sha256.substr(8) + "ab", nullptr, ""},
        {"movie.avi  " + sha256, nullptr, ""},
        {sha256 + "  one\n" + sha256 + "  two", nullptr, ""},
        {"md5: " + sha256 + "  disk.img", nullptr, ""},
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
        // Checks both directions at once: a digest where none is due fails as well as a missing
        // one. Past this line an empty result is an expected one, and the row is done.
        ASSERT_EQ(expected.has_value(), c.algorithm != nullptr);
        if (expected) {
            // Both sides are C strings, so EXPECT_STREQ is needed to compare their text and not
            // their addresses.
            EXPECT_STREQ(NamesOf(expected->algorithm).option, c.algorithm);
            EXPECT_EQ(expected->digits, c.digits);
        }
    }
}

TEST(ChecksumListTest, TheReaderNumbersEveryLineAndPassesOverOnlyCommentsAndEmptyLines)
{
    TempDir dir;
    const std::string sha256 = kSha256;
    // More than three times the longest line the reader takes. It must come out as one malformed
    // line with one number, not as several pieces that shift the numbers after it.
    const std::string longLine = sha256 + "  " + std::string(3 * ChecksumListReader::kMaxLine, 'n');
    WriteFile(dir / "list.sha256", "# made by hand\n" + sha256 + "  one\r\nnot a line\n" + longLine + "\n\r\n \n"
                                       + sha256 + " *last");
    CFile file;
    ASSERT_TRUE(file.Open(dir / "list.sha256", CFile::openReadExclusive));
    ChecksumListReader reader(file);
    EXPECT_EQ(Lines(reader), (std::vector<std::string>{"2 one", "3 malformed", "4 malformed", "6 malformed", "7 last"}));
}

TEST(ChecksumListTest, ListsAreReadAsTheyArePublished)
{
    TempDir dir;
    const std::string md5 = kMd5;
    const std::string sha256 = kSha256;
    const std::string sha512 = kSha512;
    // Five lines, the empty one included. In the row with a line after the signature they take the
    // numbers 5 to 9, so that line is number 10; none of the five may show up as malformed.
    const std::string signature = "-----BEGIN PGP SIGNATURE-----\n\niQIzBAEBCAAdFiEE\n=Ab3d\n-----END PGP SIGNATURE-----\n";
    const struct {
        const char* label;
        std::string content;
        std::vector<std::string> lines;
        bool listSigned;
        // Lines under a heading for an algorithm that is not read here are counted and not given.
        // BLAKE2B digests are as long as SHA512 ones, so only the heading "# BLAKE2B HASH" keeps
        // its two lines from passing as SHA512. A digest of the wrong length under "# MD5 HASH" is
        // malformed and does not add to this count.
        std::uint64_t otherAlgorithm;
    } kCases[] = {
        {"a byte-order mark", "\xEF\xBB\xBF" + sha256 + "  one\n", {"1 one"}, false, 0},
        {"a byte-order mark before a comment", "\xEF\xBB\xBF# sums\n" + sha256 + "  one\n", {"2 one"}, false, 0},
        {"signed in clear text",
         "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n# disk.iso: 2295853056 bytes\nSHA256 (disk.iso) = " + sha256
             + "\n- SHA256 (-dashed) = " + sha256 + "\n" + signature,
         {"5 disk.iso", "6 -dashed"}, true, 0},
        {"signed, with Windows line ends",
         "-----BEGIN PGP SIGNED MESSAGE-----\r\nHash: SHA512\r\n\r\n" + md5 + "  one\r\n"
             + "-----BEGIN PGP SIGNATURE-----\r\nxyz\r\n-----END PGP SIGNATURE-----\r\n",
         {"4 one"}, true, 0},
        {"lines after the signature", "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n" + md5 + "  one\n" + signature
                                          + md5 + "  after\n",
         {"4 one", "10 after"}, true, 0},
        {"sections of one algorithm each",
         "# BLAKE2B HASH\n" + sha512 + "  stage3.tar.xz\n" + sha512 + "  stage3.tar.xz.CONTENTS.gz\n# SHA512 HASH\n"
             + sha512 + "  stage3.tar.xz\n# MD5 HASH\n" + sha256 + "  of another length\n",
         {"5 stage3.tar.xz", "7 malformed"}, false, 2},
        {"a comment of many words is no section", "# sums made by HASH\n" + md5 + "  one\n", {"2 one"}, false, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        // The same file is rewritten for each row; the CFile of the row before has gone out of
        // scope by then.
        WriteFile(dir / "list", c.content);
        CFile file;
        ASSERT_TRUE(file.Open(dir / "list", CFile::openReadExclusive));
        ChecksumListReader reader(file);
        // The reader is drained first, so that the two answers below are about the whole list.
        EXPECT_EQ(Lines(reader), c.lines);
        EXPECT_EQ(reader.Signed(), c.listSigned);
        EXPECT_EQ(reader.OtherAlgorithmLines(), c.otherAlgorithm);
    }
}

TEST(ChecksumListTest, AListIsKnownByItsNameOrByItsLines)
{
    // Only the text of the path is judged, since none of these files is made. The last component
    // decides: a folder called x.DIGESTS does not make disk.img a list, and ".DIGESTS" with
    // nothing before it is no list either.
    const struct {
        const char* path;
        bool list;
    } kNames[] = {
        {"/data/SHA256SUMS", true}, {"MD5SUMS", true}, {"sha512sums", true}, {"SHA1SUMS", true},
        {"/data/Fedora-Workstation-39-1.5-x86_64-CHECKSUM", true}, {"CHECKSUM", true},
        {"stage3-amd64-20240101.tar.xz.DIGESTS", true}, {"disk.img.sha256", true}, {"SHA256SUMS.gpg", false},
        {"SHA256SUMS.sign", false}, {".DIGESTS", false}, {"/data/x.DIGESTS/disk.img", false}, {"disk.img", false},
    };
    for (const auto& c : kNames) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsChecksumListName(c.path), c.list);
    }

    TempDir dir;
    const std::string sha256 = kSha256;
    // The first line that is neither empty nor a comment decides. That is why a bad line after a
    // good one does no harm, while a good line after a bad one does not help. In the last row the
    // digest starts at offset kMaxLine - 39, so only 39 of its 64 digits lie within the part that
    // may be read.
    const struct {
        const char* label;
        std::string content;
        bool list;
    } kContents[] = {
        {"lines of sha256sum", "\n" + sha256 + "  one\nnot a line\n", true},
        {"the other form", "# sums\nSHA256 (one) = " + sha256 + "\n", true},
        {"signed", "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n" + sha256 + " one\n", true},
        {"a first line that is none", "not a line\n" + sha256 + "  one\n", false},
        {"a text", "abc", false},
        {"nothing", "", false},
        {"comments only", "# sums\n\n", false},
        {"bytes without a line break", std::string(4 * ChecksumListReader::kMaxLine, 'a'), false},
        {"a line cut at a line's length", std::string(ChecksumListReader::kMaxLine - 40, '#') + "\n" + sha256 + "  one\n",
         false},
    };
    for (const auto& c : kContents) {
        SCOPED_TRACE(c.label);
        WriteFile(dir / "file", c.content);
        CFile file;
        ASSERT_TRUE(file.Open(dir / "file", CFile::openReadExclusive));
        EXPECT_EQ(HoldsChecksumLines(file), c.list);
        EXPECT_LE(file.GetPosition(), ChecksumListReader::kMaxLine) << "no more than a line's length is read";
    }
}

TEST(ChecksumListTest, LinesAreWrittenAsTheSystemToolsReadThemBack)
{
    const std::string sha256 = kSha256;
    // A backslash, a line feed or a carriage return in the name brings the leading backslash and
    // the escapes; a tab does not. The carriage return needs it because the parser drops a raw one
    // at a line's end, and the name would come back shorter.
    const struct {
        std::string name;
        std::string line;
    } kCases[] = {
        {"plain", sha256 + "  plain\n"},
        {"a b", sha256 + "  a b\n"},
        {"back\\slash", "\\" + sha256 + "  back\\\\slash\n"},
        {"new\nline", "\\" + sha256 + "  new\\nline\n"},
        {"ends\r", "\\" + sha256 + "  ends\\r\n"},
        {"tab\there", sha256 + "  tab\there\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string line = ChecksumLine(sha256, c.name);
        EXPECT_EQ(line, c.line);
        // The parser takes a line without its line break, so the last character is cut off before
        // the round trip.
        EXPECT_EQ(Show(ParseChecksumLine(line.substr(0, line.size() - 1))), "sha256 " + sha256 + " " + c.name);
    }
#ifndef _WIN32
    // The system's own tool reads the names back.
    TempDir dir;
    // Windows does not allow some of these names, such as one with a line feed, so no files are
    // made from them there.
    std::string list;
    for (const auto& c : kCases) {
        WriteFile(dir / c.name, "abc");
        list += ChecksumLine(sha256, c.name);
    }
    WriteFile(dir / "list.sha256", list);
    // The names are relative, so the tool has to run inside the folder. With --strict a line it
    // cannot parse also makes the exit status non-zero, so 0 means that it understood each line
    // and found each file matching.
    EXPECT_EQ(Shell("cd '" + dir.path().string() + "' && sha256sum --strict --quiet -c list.sha256"), 0);
#endif
}

TEST(ChecksumListTest, AReportShowsANameWithAControlCharacterEscaped)
{
    // Unlike a written line, a report leaves a lone backslash as it is and escapes a tab. Once a
    // control character is present, backslashes are doubled too, so "a\\b\nc" has one reading
    // only. Without this, the line feed in the fourth name would put "Do NOT match: x" on a line
    // of its own, like a result of the report.
    const struct {
        std::string name;
        std::string shown;
    } kCases[] = {
        {"plain", "plain"},
        {"back\\slash", "back\\slash"},
        {"M\xC3\xBCller", "M\xC3\xBCller"},
        {"new\nDo NOT match: x", "\\new\\nDo NOT match: x"},
        {"a\\b\nc", "\\a\\\\b\\nc"},
        {"ends\r", "\\ends\\r"},
        {"tab\tx", "\\tab\\tx"},
        {"esc\x1B[2J", "\\esc\\x1B[2J"},
        {"del\x7F", "\\del\\x7F"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShownListName(c.name), c.shown);
    }
}

TEST(ChecksumListTest, NamesAreTakenFromTheListsFolder)
{
    EXPECT_TRUE(SamePathText(ListedPath("/data/sums/list.sha256", "disk.img"), "/data/sums/disk.img"));
    EXPECT_TRUE(SamePathText(ListedPath("/data/sums/list.sha256", "../disk.img"), "/data/disk.img"));
    // A list given without a folder adds none to the name.
    EXPECT_TRUE(SamePathText(ListedPath("list.sha256", "disk.img"), "disk.img"));
    // Guards the checks above: a SamePathText that took any two paths as equal would fail here.
    EXPECT_FALSE(SamePathText(ListedPath("/data/sums/list.sha256", "disk.img"), "/data/disk.img"));
}

TEST(ChecksumListTest, AWindowsToolsSeparatorIsTakenWhereItNamesAFile)
{
    TempDir dir;
    MakeFolder(dir / "sub");
    WriteFile(dir / "sub/f", "f");
#ifndef _WIN32
    // A file whose name holds the backslash itself is that file.
    WriteFile(dir / "sub\\own", "own");
#endif
    // Only the folder of this path matters; the list itself is not written.
    const std::string list = dir / "list.sha256";
    // The name as the line gives it, escaped or not, and the file it is taken as.
    const struct {
        // Says whether the line starts with the backslash that announces escapes. "sub\\f" written
        // plainly and "sub\\\\f" written escaped give the same name, yet only the first may be
        // taken as sub/f.
        bool escaped;
        const char* name;
        const char* path;
    } kCases[] = {
        {false, "sub\\f", "sub/f"},
        {false, "sub/f", "sub/f"},
        {false, "sub\\gone", "sub\\gone"},
#ifndef _WIN32
        {false, "sub\\own", "sub\\own"},
        // As a GNU tool writes it: the backslash is part of the name.
        {true, "sub\\\\f", "sub\\f"},
#endif
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::optional<ChecksumEntry> entry =
            ParseChecksumLine((c.escaped ? "\\" : "") + std::string(kSha256) + "  " + c.name);
        ASSERT_TRUE(entry);
        // The whole entry is passed and not just its name, because the result also depends on
        // whether the line was escaped. Where neither spelling exists, as for "sub\\gone", the
        // name is kept as listed.
        const std::string found = FoundListedPath(list, *entry);
        EXPECT_TRUE(SamePathText(found, ListedPath(list, c.path))) << found;
    }
}
