/*
 * Turns a fuzzer's raw bytes into what a reader takes, either a view over them or a file in a
 * scratch folder opened for reading, and aborts the process when a checked property fails.
 */
#include "tests/fuzz/FuzzInput.h"

#include "tests/support/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace fuzz {

std::string_view Text(const std::uint8_t* data, std::size_t size)
{
    // The view copies nothing, so it is good only as long as the fuzzer's buffer.
    return {reinterpret_cast<const char*>(data), size};
}

std::string ScratchPath(const std::string& name)
{
    static const testing_support::TempDir folder;
    return folder / name;
}

std::string WriteScratch(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    const std::string path = ScratchPath(name);
    // Truncating drops the tail a longer input left under the same name.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Require(out.good(), "the scratch file is written");
    return path;
}

void OpenWith(CFile& file, const std::string& name, const std::uint8_t* data, std::size_t size)
{
    const std::string path = WriteScratch(name, data, size);
    CFileException error;
    Require(file.Open(path, CFile::openReadExclusive, &error), "the scratch file opens");
}

void Require(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

} // namespace fuzz
