#include "app/CommandLine.h"

#include "core/Catalogue.h"
#include "core/ChecksumList.h"
#include "join/PartSiblings.h"
#include "platform/Path.h"
#include "platform/Shell.h"
#include "split/SplitDlg.h"
#include "split/SplitNames.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

struct Option {
    const char* name;
    Command command;
    // How many files it takes besides none, which opens its window empty (as
    // a desktop's launcher starts it); ANY: one or more.
    std::size_t files;
    // What a wrong count is told with.
    int countText;
};

constexpr std::size_t ANY = static_cast<std::size_t>(-1);

constexpr Option kOptions[] = {
    {"--split", Command::Split, 1, IDS_TAKES_ONE_FILE},
    {"--join", Command::Join, ANY, 0},
    {"--compare", Command::Compare, 2, IDS_TAKES_TWO_FILES},
    {"--checksum", Command::Checksum, ANY, 0},
    {"--check", Command::Check, 1, IDS_TAKES_ONE_FILE},
    {"--help", Command::Help, 0, IDS_TAKES_NO_FILES},
    {"--version", Command::Version, 0, IDS_TAKES_NO_FILES},
};

const Option* FindOption(const std::string& argument)
{
    for (const Option& option : kOptions)
        if (argument == option.name)
            return &option;
    return nullptr;
}

// The options of --checksum, each with a value after it.
constexpr const char* kAlgorithmOption = "--algorithm";
constexpr const char* kExpectOption = "--expect";
constexpr const char* kOutputOption = "--output";
// The option of --check.
constexpr const char* kReportUnlistedOption = "--report-unlisted";
// The options of --split: the checksum file beside the parts; the part size
// or a number of equal parts, each with a value after it.
constexpr const char* kWriteChecksumsOption = "--write-checksums";
constexpr const char* kSizeOption = "--size";
constexpr const char* kPartsOption = "--parts";

// The number a text is, all of it in decimal digits, within 1 to most; none otherwise.
std::optional<unsigned> NumberWithin(std::string_view text, unsigned most)
{
    unsigned number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || number == 0 || number > most)
        return std::nullopt;
    return number;
}

// --size's value into the fields it fills: a preset's name, or a number of
// the size field's range with K, M or G for the unit box's KBytes, MBytes or
// GBytes (bytes without). False when it is neither.
bool TakeSplitSize(std::string text, CommandLine& commandLine)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    if (const SizePreset* preset = FindSizePreset(text)) {
        commandLine.sizePreset = static_cast<int>(preset - kSizePresets) + 1;
        return true;
    }
    constexpr std::string_view kUnits = "kmg";
    const std::size_t unit = text.empty() ? std::string::npos : kUnits.find(text.back());
    const std::optional<unsigned> number =
        NumberWithin(unit == std::string::npos ? text : text.substr(0, text.size() - 1), MAX_SPLIT_SIZE);
    if (!number)
        return false;
    commandLine.splitSize = *number;
    commandLine.splitUnit = unit == std::string::npos ? 0 : static_cast<int>(unit) + 1;
    return true;
}

CommandLine Wrong(const std::string& problem)
{
    return {Command::Wrong, {}, problem + "\n\n" + UsageText()};
}

// Why the name cannot be given as a file the chooser would take (or, where
// folders are taken, as a folder), the name written as the system's own
// windows write it; empty when it can.
std::string FileProblem(const std::string& name, bool folderTaken = false)
{
    const PathEntry::Kind kind = name.empty() ? PathEntry::Missing : EntryAt(name).kind;
    if (kind == PathEntry::Missing)
        return FormatString(IDS_NO_SUCH_FILE, ShownPath(name));
    if (kind == PathEntry::Folder && !folderTaken)
        return FormatString(IDS_FOLDER_GIVEN, ShownPath(name));
    return {};
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    const Option* option = nullptr;
    std::vector<std::string> names;
    bool optionsEnded = false;
    std::optional<DigestAlgorithm> algorithm;
    std::optional<std::string> expected;
    std::optional<std::string> output;
    bool writeChecksums = false;
    bool reportUnlisted = false;
    CommandLine split;
    std::optional<std::string> splitOption;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument == kWriteChecksumsOption) {
            writeChecksums = true;
            continue;
        }
        if (!optionsEnded && argument == kReportUnlistedOption) {
            reportUnlisted = true;
            continue;
        }
        if (!optionsEnded && (argument == kSizeOption || argument == kPartsOption)) {
            if (++i == arguments.size())
                return Wrong(FormatString(IDS_TAKES_A_VALUE, argument));
            if (splitOption)
                return Wrong(FormatString(IDS_OPTIONS_EXCLUSIVE, *splitOption, argument));
            splitOption = argument;
            if (argument == kSizeOption && !TakeSplitSize(arguments[i], split))
                return Wrong(FormatString(IDS_NOT_A_PART_SIZE, arguments[i]));
            if (argument == kSizeOption)
                continue;
            const std::optional<unsigned> parts = NumberWithin(arguments[i], MAX_SPLIT_PARTS);
            if (!parts)
                return Wrong(FormatString(IDS_PART_COUNT_RANGE, static_cast<int>(MAX_SPLIT_PARTS)));
            split.partCount = *parts;
            continue;
        }
        if (!optionsEnded && (argument == kAlgorithmOption || argument == kExpectOption || argument == kOutputOption)) {
            if (++i == arguments.size())
                return Wrong(FormatString(IDS_TAKES_A_VALUE, argument));
            if (argument == kExpectOption) {
                expected = arguments[i];
                continue;
            }
            if (argument == kOutputOption) {
                output = arguments[i];
                continue;
            }
            algorithm = FindDigestAlgorithm(arguments[i]);
            if (!algorithm)
                return Wrong(FormatString(IDS_UNKNOWN_ALGORITHM, arguments[i]));
            continue;
        }
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            names.push_back(argument);
            continue;
        }
        const Option* named = FindOption(argument);
        if (named == nullptr)
            return Wrong(FormatString(IDS_UNKNOWN_OPTION, argument));
        if (option != nullptr || !names.empty())
            return Wrong(FormatString(IDS_OPTION_MISPLACED, argument));
        option = named;
    }
    if (option != nullptr && !names.empty() && option->files != ANY && names.size() != option->files)
        return Wrong(FormatString(option->countText, std::string(option->name)));
    const bool checksum = option != nullptr && option->command == Command::Checksum;
    for (const std::string& name : names)
        if (const std::string problem = FileProblem(name, checksum); !problem.empty())
            return Wrong(problem);

    if ((algorithm || expected || output) && !checksum)
        return Wrong(FormatString(IDS_ONLY_WITH_CHECKSUM,
                                  std::string(algorithm ? kAlgorithmOption : expected ? kExpectOption : kOutputOption)));
    if (reportUnlisted && (option == nullptr || option->command != Command::Check))
        return Wrong(FormatString(IDS_ONLY_WITH_CHECK, std::string(kReportUnlistedOption)));
    // The list is a file to write, not a folder (an empty name is the current one).
    if (output && IsFolder(GivenFilePath(*output)))
        return Wrong(FormatString(IDS_FOLDER_GIVEN, ShownPath(GivenFilePath(*output))));
    const bool splitting = option != nullptr && option->command == Command::Split;
    if (writeChecksums && !splitting)
        return Wrong(FormatString(IDS_ONLY_WITH_SPLIT, std::string(kWriteChecksumsOption)));
    if (splitOption && !splitting)
        return Wrong(FormatString(IDS_ONLY_WITH_SPLIT, *splitOption));
    // An expected text that is neither a digest nor a checksum file is refused before anything is read.
    if (expected && !ParseExpectedDigest(*expected) && !FileProblem(*expected).empty())
        return Wrong(LoadString(IDS_EXPECTED_NOT_A_DIGEST));

    CommandLine commandLine = split;
    for (const std::string& name : names)
        commandLine.files.push_back(GivenFilePath(name));
    commandLine.algorithm = algorithm;
    commandLine.writeChecksums = writeChecksums;
    commandLine.reportUnlisted = reportUnlisted;
    if (output)
        commandLine.output = GivenFilePath(*output);
    if (expected)
        commandLine.expected = ParseExpectedDigest(*expected) ? *expected : GivenFilePath(*expected);
    if (option != nullptr)
        commandLine.command = option->command;
    else if (names.size() > 1 || (names.size() == 1 && FindPartSiblings(commandLine.files.front())))
        commandLine.command = Command::Join;
    else if (names.size() == 1)
        commandLine.command = Command::Split;
    return commandLine;
}

std::string UsageText()
{
    std::string text;
    for (int id = IDS_USAGE_FIRST; id <= IDS_USAGE_LAST; ++id)
        text += LoadString(id) + "\n";
    for (int id = IDS_USAGE_MORE_FIRST; id <= IDS_USAGE_MORE_LAST; ++id)
        text += LoadString(id) + "\n";
    for (const int id : {IDS_USAGE_WRITE_CHECKSUMS, IDS_USAGE_PARTS, IDS_USAGE_SIZE, IDS_USAGE_OUTPUT,
                         IDS_USAGE_REPORT_UNLISTED})
        text += LoadString(id) + "\n";
    return text;
}

std::string VersionText()
{
    return FormatString(IDS_VERSION, std::string(PARTWRIGHT_VERSION)) + "\n";
}
