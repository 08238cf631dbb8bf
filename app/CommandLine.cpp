#include "app/CommandLine.h"

#include "core/Catalogue.h"
#include "core/ChecksumList.h"
#include "join/PartSiblings.h"
#include "platform/Path.h"
#include "platform/Shell.h"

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
    {"--checksum", Command::Checksum, 1, IDS_TAKES_ONE_FILE},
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
// The option of --split: the checksum file beside the parts.
constexpr const char* kWriteChecksumsOption = "--write-checksums";

CommandLine Wrong(const std::string& problem)
{
    return {Command::Wrong, {}, problem + "\n\n" + UsageText()};
}

// Why the name cannot be given as a file the chooser would take, the name
// written as the system's own windows write it; empty when it can.
std::string FileProblem(const std::string& name)
{
    const PathEntry::Kind kind = name.empty() ? PathEntry::Missing : EntryAt(name).kind;
    if (kind == PathEntry::Missing)
        return FormatString(IDS_NO_SUCH_FILE, ShownPath(name));
    if (kind == PathEntry::Folder)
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
    bool writeChecksums = false;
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
        if (!optionsEnded && (argument == kAlgorithmOption || argument == kExpectOption)) {
            if (++i == arguments.size())
                return Wrong(FormatString(IDS_TAKES_A_VALUE, argument));
            if (argument == kExpectOption) {
                expected = arguments[i];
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
    for (const std::string& name : names)
        if (const std::string problem = FileProblem(name); !problem.empty())
            return Wrong(problem);

    if ((algorithm || expected) && (option == nullptr || option->command != Command::Checksum))
        return Wrong(FormatString(IDS_ONLY_WITH_CHECKSUM, std::string(algorithm ? kAlgorithmOption : kExpectOption)));
    if (writeChecksums && (option == nullptr || option->command != Command::Split))
        return Wrong(FormatString(IDS_ONLY_WITH_SPLIT, std::string(kWriteChecksumsOption)));
    // An expected text that is neither a digest nor a checksum file is refused before anything is read.
    if (expected && !ParseExpectedDigest(*expected) && !FileProblem(*expected).empty())
        return Wrong(LoadString(IDS_EXPECTED_NOT_A_DIGEST));

    CommandLine commandLine;
    for (const std::string& name : names)
        commandLine.files.push_back(GivenFilePath(name));
    commandLine.algorithm = algorithm;
    commandLine.writeChecksums = writeChecksums;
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
    text += LoadString(IDS_USAGE_WRITE_CHECKSUMS) + "\n";
    return text;
}

std::string VersionText()
{
    return FormatString(IDS_VERSION, std::string(PARTWRIGHT_VERSION)) + "\n";
}
