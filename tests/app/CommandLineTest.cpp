/*
 * Checks how a list of arguments becomes a CommandLine: the command, its files, the further
 * options and, for wrong input, the message. Several tests are tables of cases run through one
 * loop, where SCOPED_TRACE names the case that failed. Arguments write the test folder as '@' and
 * pass through In before ParseCommandLine sees them, and expected paths are built from the same
 * folder. Tests of relative names change the working directory of the whole process for one call
 * and put it back before they check the result.
 */
#include "app/CommandLine.h"
#include "core/ChecksumList.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

using namespace testing_support;

namespace {

// Names in a folder of files: a, b, the parts m.0001 and m.0002, a name that
// is no UTF-8, one that begins with a dash, a link to a, a dangling link and
// a folder. An argument that begins with '@' is that name in the folder.
class CommandLineTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test and calls this before its body, so the cases can
    // rely on these names being there.
    void SetUp() override
    {
        // Each file holds its own name as its content. The two bytes 0xFF 0xFE occur in no valid
        // UTF-8 text, so that name must pass through the parser as plain bytes.
        for (const char* name : {"a", "b", "m.0001", "m.0002", "\xff\xfe.bin", "-a"})
            WriteFile(dir / name, name);
        // The target is relative, and a link's target is resolved from the folder the link lies
        // in, so this finds a wherever the test folder is.
        std::filesystem::create_symlink("a", dir / "link");
        // Nothing creates "gone", so the link itself exists but following it fails, which the
        // parser must report as a missing file.
        std::filesystem::create_symlink("gone", dir / "dangling");
        std::filesystem::create_directory(dir / "folder");
    }

    // Only a leading '@' counts: "@m.0001" becomes the path of m.0001 in the folder, while
    // options, digests and the empty string come back unchanged. So a whole argument list can go
    // through here without sorting names from options.
    std::string In(const std::string& argument) const
    {
        return argument.starts_with('@') ? dir / argument.substr(1) : argument;
    }

    // Keeps the order and the number of the arguments, which the cases for join and compare depend
    // on.
    std::vector<std::string> In(const std::vector<std::string>& arguments) const
    {
        std::vector<std::string> result;
        for (const std::string& argument : arguments)
            result.push_back(In(argument));
        return result;
    }

    TempDir dir;
};

} // namespace

// Covers each way to a command: by an option, with or without files, and by the files alone.
// Without an option a plain file means split, a file named like a part means join, and so do
// several files.
TEST_F(CommandLineTest, GoodArgumentsNameTheOperationAndItsFiles)
{
    const struct {
        const char* label;
        std::vector<std::string> arguments;
        Command command;
        // Written with '@' like the arguments and expanded the same way, so a case reads as input
        // and output in one notation. A single part such as m.0002 stays the only file here: the
        // parser does not add its siblings.
        std::vector<std::string> files;
    } kCases[] = {
        {"nothing", {}, Command::Hub, {}},
        {"split", {"--split", "@a"}, Command::Split, {"@a"}},
        {"join one", {"--join", "@a"}, Command::Join, {"@a"}},
        {"join several, in the order given", {"--join", "@m.0002", "@m.0001", "@b"}, Command::Join,
         {"@m.0002", "@m.0001", "@b"}},
        {"compare", {"--compare", "@a", "@b"}, Command::Compare, {"@a", "@b"}},
        {"compare a file with itself", {"--compare", "@a", "@a"}, Command::Compare, {"@a", "@a"}},
        {"checksum", {"--checksum", "@b"}, Command::Checksum, {"@b"}},
        {"checksum of a folder", {"--checksum", "@folder"}, Command::Checksum, {"@folder"}},
        {"checksum of files and a folder, in the order given", {"--checksum", "@b", "@folder", "@a"}, Command::Checksum,
         {"@b", "@folder", "@a"}},
        {"split without a file, as a launcher starts it", {"--split"}, Command::Split, {}},
        {"join without a file", {"--join"}, Command::Join, {}},
        {"compare without a file", {"--compare"}, Command::Compare, {}},
        {"checksum without a file", {"--checksum", "--"}, Command::Checksum, {}},
        {"help", {"--help"}, Command::Help, {}},
        {"version", {"--version"}, Command::Version, {}},
        {"a name that is no UTF-8", {"--checksum", "@\xff\xfe.bin"}, Command::Checksum, {"@\xff\xfe.bin"}},
        {"a link to a file", {"--split", "@link"}, Command::Split, {"@link"}},
        {"a name with a dash after --", {"--checksum", "--", "@-a"}, Command::Checksum, {"@-a"}},
        {"a dash-named file alone after --", {"--", "@-a"}, Command::Split, {"@-a"}},
        {"one file without an option", {"@a"}, Command::Split, {"@a"}},
        {"one part without an option", {"@m.0002"}, Command::Join, {"@m.0002"}},
        {"several files without an option", {"@a", "@b"}, Command::Join, {"@a", "@b"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        const CommandLine commandLine = ParseCommandLine(In(c.arguments));
        EXPECT_EQ(commandLine.command, c.command);
        // Compares the order too, so m.0002 given before m.0001 has to stay first, and a file
        // compared with itself has to appear twice.
        EXPECT_EQ(commandLine.files, In(c.files));
        // An empty problem is what marks good input; a case that fails above shows its message
        // here.
        EXPECT_EQ(commandLine.problem, "");
    }
}

TEST_F(CommandLineTest, RelativeNamesBecomeAbsoluteAsAChooserGivesThem)
{
    // The working directory belongs to the process, not to the test, so it is saved here and
    // restored straight after the call. Otherwise later tests would resolve their relative names
    // from a folder of this test.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path() / "folder");
    const CommandLine commandLine = ParseCommandLine({"--compare", "../a", "./../b"});
    std::filesystem::current_path(before);
    EXPECT_EQ(commandLine.command, Command::Compare);
    // The working folder is put in front and a leading "./" is dropped, but ".." stays: "./../b"
    // becomes folder/../b, not b. Resolving ".." as text could name another file where a folder is
    // a link.
    EXPECT_EQ(commandLine.files, (std::vector<std::string>{dir / "folder/../a", dir / "folder/../b"}));
}

// Each case must give Command::Wrong, no files, and a message made of the problem, an empty line
// and the usage text. The cases cover unknown and repeated options, wrong numbers of files, names
// that cannot be used, values that are missing or out of range, and options that belong to another
// command.
TEST_F(CommandLineTest, WrongArgumentsSayWhatWasWrongThenTheOptions)
{
    const struct {
        const char* label;
        std::vector<std::string> arguments;
        // The first line of the message. An '@' stands for the test folder, as in the arguments,
        // since the real path is known only when the test runs.
        std::string problem;
    } kCases[] = {
        {"an unknown option", {"--splat", "@a"}, "Unknown option: --splat"},
        {"a short option", {"-s", "@a"}, "Unknown option: -s"},
        {"a dash-named file without --", {"--split", "-a"}, "Unknown option: -a"},
        {"two options", {"--split", "--checksum", "@a"}, "--checksum: give one option, before the files."},
        {"an option after a file", {"@a", "--split"}, "--split: give one option, before the files."},
        {"split with two", {"--split", "@a", "@b"}, "--split takes one file, or none."},
        {"checksum with a missing one of several", {"--checksum", "@a", "@nothing"}, "There is no file @nothing"},
        {"compare with one", {"--compare", "@a"}, "--compare takes two files, or none."},
        {"compare with three", {"--compare", "@a", "@b", "@m.0001"}, "--compare takes two files, or none."},
        {"help with a file", {"--help", "@a"}, "--help takes no files."},
        {"version with a file", {"--version", "@a"}, "--version takes no files."},
        {"a missing file", {"--checksum", "@nothing"}, "There is no file @nothing"},
        {"a missing second file", {"--compare", "@a", "@nothing"}, "There is no file @nothing"},
        {"an empty name", {"--split", ""}, "There is no file "},
        {"a dangling link", {"--split", "@dangling"}, "There is no file @dangling"},
        {"a folder", {"--join", "@a", "@folder"}, "@folder is a folder, not a file."},
        {"a folder without an option", {"@folder"}, "@folder is a folder, not a file."},
        {"a missing file without an option", {"@a", "@nothing"}, "There is no file @nothing"},
        {"check with two", {"--check", "@a", "@b"}, "--check takes one file, or none."},
        {"an unknown algorithm", {"--checksum", "@a", "--algorithm", "crc32"},
         "Unknown algorithm: crc32 (md5, sha1, sha256 or sha512)"},
        {"an algorithm without its name", {"--checksum", "@a", "--algorithm"}, "--algorithm takes a value."},
        {"an expected digest without its text", {"--checksum", "@a", "--expect"}, "--expect takes a value."},
        {"an algorithm for split", {"--split", "@a", "--algorithm", "sha256"}, "--algorithm goes with --checksum only."},
        {"an expected digest for check", {"--check", "@a", "--expect", "@b"}, "--expect goes with --checksum only."},
        {"a checksum file for join", {"--join", "@a", "--write-checksums"}, "--write-checksums goes with --split only."},
        {"a checksum file without an option", {"@a", "--write-checksums"},
         "--write-checksums goes with --split only."},
        {"an expected text that is no digest", {"--checksum", "@a", "--expect", "12345"},
         "The expected checksum is not a digest: give its 32, 40, 64 or 128 hexadecimal digits, or a checksum file."},
        {"no parts", {"--split", "@a", "--parts", "0"}, "The number of parts must be from 1 to 9999."},
        {"more parts than the limit", {"--split", "@a", "--parts", "10000"}, "The number of parts must be from 1 to 9999."},
        {"parts that are no number", {"--split", "@a", "--parts", "four"}, "The number of parts must be from 1 to 9999."},
        {"parts without their number", {"--split", "@a", "--parts"}, "--parts takes a value."},
        {"a size without its value", {"--split", "@a", "--size"}, "--size takes a value."},
        {"a size of no bytes", {"--split", "@a", "--size", "0K"},
         "Not a part size: 0K. Give a number from 1 to 99999999 with K, M or G, or fat32, cd, dvd, dvd-dl, bd or email."},
        {"a size longer than the field", {"--split", "@a", "--size", "100000000"},
         "Not a part size: 100000000. Give a number from 1 to 99999999 with K, M or G, or fat32, cd, dvd, dvd-dl, bd "
         "or email."},
        {"an unknown unit", {"--split", "@a", "--size", "4T"},
         "Not a part size: 4T. Give a number from 1 to 99999999 with K, M or G, or fat32, cd, dvd, dvd-dl, bd or email."},
        {"an unknown medium", {"--split", "@a", "--size", "floppy"},
         "Not a part size: floppy. Give a number from 1 to 99999999 with K, M or G, or fat32, cd, dvd, dvd-dl, bd or "
         "email."},
        {"a size and parts", {"--split", "@a", "--size", "4M", "--parts", "3"}, "--size and --parts cannot be given together."},
        {"parts for join", {"--join", "@a", "--parts", "3"}, "--parts goes with --split only."},
        {"a size without an option", {"@a", "--size", "cd"}, "--size goes with --split only."},
        {"a list without its name", {"--checksum", "@folder", "--output"}, "--output takes a value."},
        {"a list for split", {"--split", "@a", "--output", "sums.md5"}, "--output goes with --checksum only."},
        {"a list that is a folder", {"--checksum", "@a", "--output", "@folder"}, "@folder is a folder, not a file."},
        {"unlisted files for checksum", {"--checksum", "@a", "--report-unlisted"},
         "--report-unlisted goes with --check only."},
        {"unlisted files without an option", {"@a", "--report-unlisted"}, "--report-unlisted goes with --check only."},
        {"check of a folder", {"--check", "@folder"}, "@folder is a folder, not a file."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        // The case with an empty name reaches the parser as an empty string, because In changes
        // only what begins with '@'. Its message therefore ends right after "There is no file ".
        const CommandLine commandLine = ParseCommandLine(In(c.arguments));
        EXPECT_EQ(commandLine.command, Command::Wrong);
        // No files may be left even where some were good, as in the comparison of a with a missing
        // file; a caller never gets half a list.
        EXPECT_EQ(commandLine.files, std::vector<std::string>{});
        std::string problem = c.problem;
        // dir / "" is the folder's path with its closing separator, so "There is no file @nothing"
        // becomes the full path of nothing. One replacement is enough because no message here
        // holds more than one '@'. Messages that name no path are left as they are.
        if (const auto at = problem.find('@'); at != std::string::npos)
            problem.replace(at, 1, dir / "");
        // The whole text is compared, so a change to the wording, or to the empty line before the
        // usage, shows up in every case.
        EXPECT_EQ(commandLine.problem, problem + "\n\n" + UsageText());
    }
}

// The algorithm and the expected checksum are separate values that the parser hands on without
// comparing them: the case "both" gives sha1 together with a sha256 digest and is still good
// input.
TEST_F(CommandLineTest, ChecksumTakesAnAlgorithmAndAnExpectedDigestOrList)
{
    // The 64 digits are in capitals on purpose: the parser has to return them as typed, so a
    // conversion to small letters would fail the cases below.
    const std::string sha256 = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    const struct {
        const char* label;
        std::vector<std::string> arguments;
        const char* algorithm; // nullptr: none given
        // A digest is expected back unchanged, while "@b" is a file and comes back as its absolute
        // path. An empty string means that no --expect was given.
        std::string expected;
    } kCases[] = {
        {"an algorithm after the file", {"--checksum", "@a", "--algorithm", "sha256"}, "sha256", ""},
        {"an algorithm before it, in capitals", {"--checksum", "--algorithm", "SHA512", "@a"}, "sha512", ""},
        {"a digest as given", {"--checksum", "@a", "--expect", sha256}, nullptr, sha256},
        {"both", {"--checksum", "@a", "--algorithm", "sha1", "--expect", "sha256:" + sha256}, "sha1", "sha256:" + sha256},
        {"a checksum file, made absolute", {"--checksum", "@a", "--expect", "@b"}, nullptr, "@b"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        const CommandLine commandLine = ParseCommandLine(In(c.arguments));
        EXPECT_EQ(commandLine.command, Command::Checksum);
        EXPECT_EQ(commandLine.files, std::vector<std::string>{dir / "a"});
        // Stops the test on a mismatch, since the comparison below is only meaningful when both
        // sides have an algorithm.
        ASSERT_EQ(commandLine.algorithm.has_value(), c.algorithm != nullptr);
        if (commandLine.algorithm) {
            // Compares the option's own spelling, so "SHA512" on the command line has to be
            // recognised and come out as "sha512".
            EXPECT_STREQ(NamesOf(*commandLine.algorithm).option, c.algorithm);
        }
        // In leaves a digest alone, as it has no leading '@', so one line serves both digests and
        // files.
        EXPECT_EQ(commandLine.expected, In(c.expected));
    }
    // The vector's type is written out because braces around two string literals could also build
    // one std::string from a pair of pointers, which would make the call to In ambiguous.
    const CommandLine check = ParseCommandLine(In(std::vector<std::string>{"--check", "@b"}));
    EXPECT_EQ(check.command, Command::Check);
    EXPECT_EQ(check.files, std::vector<std::string>{dir / "b"});
}

// The list to write may be a new file, so unlike the files to read it need not exist. It is made
// absolute as they are, and may stand before or after the command's option.
TEST_F(CommandLineTest, ChecksumNamesItsListAndCheckTheFilesNotInIt)
{
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path() / "folder");
    // "." is the folder itself, which checksum accepts, and --output comes first to show that the
    // order of the two options is free.
    const CommandLine relative = ParseCommandLine({"--output", "sums.sha256", "--checksum", "."});
    std::filesystem::current_path(before);
    // The parser's message is printed on failure, which tells why the command became something
    // else.
    EXPECT_EQ(relative.command, Command::Checksum) << relative.problem;
    EXPECT_EQ(relative.output, dir / "folder/sums.sha256");
    EXPECT_FALSE(relative.reportUnlisted);

    const CommandLine absolute = ParseCommandLine(In(std::vector<std::string>{"--checksum", "@a", "@b", "--output", "@new.md5"}));
    EXPECT_EQ(absolute.command, Command::Checksum) << absolute.problem;
    EXPECT_EQ(absolute.files, (std::vector<std::string>{dir / "a", dir / "b"}));
    EXPECT_EQ(absolute.output, dir / "new.md5");

    // Runs once without and once with the option, so a flag that was always set would fail as
    // surely as one never set.
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked);
        std::vector<std::string> arguments{"--check", In("@b")};
        if (asked)
            arguments.push_back("--report-unlisted");
        const CommandLine check = ParseCommandLine(arguments);
        EXPECT_EQ(check.command, Command::Check) << check.problem;
        EXPECT_EQ(check.reportUnlisted, asked);
        // Check writes no list, so the output has to stay empty with either setting.
        EXPECT_EQ(check.output, "");
    }
}

TEST_F(CommandLineTest, SplitMayWriteTheChecksumFile)
{
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked);
        std::vector<std::string> arguments{"--split", In("@a")};
        // Inserted at position 1, between --split and the file, so the option must not be taken
        // for the file name or end the search for it.
        if (asked)
            arguments.insert(arguments.begin() + 1, "--write-checksums");
        const CommandLine commandLine = ParseCommandLine(arguments);
        EXPECT_EQ(commandLine.command, Command::Split);
        EXPECT_EQ(commandLine.files, std::vector<std::string>{In("@a")});
        EXPECT_EQ(commandLine.writeChecksums, asked);
    }
    EXPECT_NE(UsageText().find("--split FILE --write-checksums"), std::string::npos);
}

// A size can be given as a number with a unit, as a medium's name, or indirectly as a number of
// parts. Each case checks all four fields, so the ways that were not used must stay at 0.
TEST_F(CommandLineTest, SplitTakesAPartSizeOrANumberOfParts)
{
    const struct {
        const char* label;
        std::vector<std::string> arguments;
        unsigned size;
        // The power of 1024: 0 for bytes, 1 for K, 2 for M and 3 for G. "64k" gives number 64 and
        // unit 1, not 65536 bytes, so the dialog can show what was typed.
        int unit;
        // The position in kSizePresets counted from 1, so that 0 can mean none: fat32 is 1 and
        // email is 6. Moving a row of that table changes these numbers.
        int preset;
        // 0 means that --parts was not given, which is why the option itself starts at 1.
        unsigned parts;
    } kCases[] = {
        {"neither", {"--split", "@a"}, 0, 0, 0, 0},
        {"bytes", {"--split", "@a", "--size", "700"}, 700, 0, 0, 0},
        {"KBytes", {"--split", "--size", "64k", "@a"}, 64, 1, 0, 0},
        {"MBytes", {"--split", "@a", "--size", "100M"}, 100, 2, 0, 0},
        {"GBytes, the most the field takes", {"--split", "@a", "--size", "99999999G"}, 99999999, 3, 0, 0},
        {"FAT32", {"--split", "@a", "--size", "fat32"}, 0, 0, 1, 0},
        {"a CD", {"--split", "@a", "--size", "cd"}, 0, 0, 2, 0},
        {"a DVD, in capitals", {"--split", "@a", "--size", "DVD"}, 0, 0, 3, 0},
        {"a dual-layer DVD", {"--split", "@a", "--size", "dvd-dl"}, 0, 0, 4, 0},
        {"a Blu-ray disc", {"--split", "@a", "--size", "bd"}, 0, 0, 5, 0},
        {"a mail", {"--split", "@a", "--size", "email"}, 0, 0, 6, 0},
        {"one part", {"--split", "@a", "--parts", "1"}, 0, 0, 0, 1},
        {"the most parts", {"--split", "--parts", "9999", "@a"}, 0, 0, 0, 9999},
        {"without a file", {"--split", "--parts", "4"}, 0, 0, 0, 4},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        const CommandLine commandLine = ParseCommandLine(In(c.arguments));
        EXPECT_EQ(commandLine.command, Command::Split) << commandLine.problem;
        // With a preset the number and unit stay 0, as the bytes come from the preset's own entry.
        EXPECT_EQ(commandLine.splitSize, c.size);
        EXPECT_EQ(commandLine.splitUnit, c.unit);
        EXPECT_EQ(commandLine.sizePreset, c.preset);
        EXPECT_EQ(commandLine.partCount, c.parts);
    }
}

// Needs no files, so it uses no fixture.
TEST(UsageTest, NamesEveryOption)
{
    const std::string usage = UsageText();
    for (const char* option : {"--split FILE", "--join FILE...", "--compare FILE1 FILE2", "--checksum FILE", "--help",
                               "--version", "--algorithm NAME", "--expect DIGEST|LIST", "--check LIST", "--parts N",
                               "--size SIZE", "--checksum PATH...", "--output LIST", "--report-unlisted"}) {
        SCOPED_TRACE(option);
        // A plain search for the text, so the form of the arguments counts as well: "--checksum
        // FILE" and "--checksum PATH..." must both appear.
        EXPECT_NE(usage.find(option), std::string::npos);
    }
}
