// The program's arguments, any bytes: the input split at its NUL bytes, an
// argument each.

#include "app/CommandLine.h"
#include "tests/fuzz/FuzzInput.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> arguments;
    const std::string_view text = fuzz::Text(data, size);
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\0', at), text.size());
        arguments.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (size == 0)
        arguments.clear();
    const CommandLine commandLine = ParseCommandLine(arguments);
    // A wrong line says why, and opens nothing; any other says nothing and names only whole files.
    const bool wrong = commandLine.command == Command::Wrong;
    fuzz::Require(wrong != commandLine.problem.empty(), "a problem is given exactly when the line is wrong");
    if (wrong) {
        fuzz::Require(commandLine.files.empty(), "a wrong line names no file");
        return 0;
    }
    fuzz::Require(commandLine.files.size() <= arguments.size(), "every file named was an argument");
    const std::size_t files = commandLine.files.size();
    if (commandLine.command == Command::Compare)
        fuzz::Require(files == 0 || files == 2, "compare takes two files");
    if (commandLine.command == Command::Split || commandLine.command == Command::Check)
        fuzz::Require(files <= 1, "split and check take one file");
    for (const std::string& file : commandLine.files)
        fuzz::Require(!file.empty(), "a file named has a path");
    return 0;
}
