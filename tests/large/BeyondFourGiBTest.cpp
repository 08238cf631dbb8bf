// A file past 4 GiB through all four jobs: split into parts of 1 GiB, joined
// back, compared with the original, and its digest checked against md5sum.

#include "checksum/ChecksumJob.h"
#include "compare/CompareJob.h"
#include "core/PartNames.h"
#include "core/Protocol.h"
#include "join/JoinJob.h"
#include "split/SplitJob.h"
#include "platform/Digest.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace testing_support;

namespace {

constexpr std::uint64_t GiB = 1ull << 30;

// Writes bytes at offset without touching the rest of the (sparse) file.
void WriteAt(const std::string& path, std::uint64_t offset, const std::string& bytes)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good());
}

#ifdef _WIN32
// Windows has no md5sum: the system's MD5 service over the file as the
// standard library reads it, in lower case as md5sum writes it.
std::string Md5sum(const std::string& path)
{
    CDigest md5(DigestAlgorithm::MD5);
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
        md5.Update(buffer.data(), static_cast<std::size_t>(in.gcount()));
    unsigned char value[16];
    if (!md5.Final(value))
        return {};
    std::string text;
    for (const unsigned char byte : value) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        text += hex;
    }
    return text;
}
#else
std::string Md5sum(const std::string& path)
{
    std::string output;
    if (FILE* pipe = ::popen(("md5sum '" + path + "'").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        ::pclose(pipe);
    }
    return output.substr(0, 32);
}
#endif

} // namespace

TEST(BeyondFourGiBTest, SplitJoinCompareAndChecksumRoundTrip)
{
    TempDir dir;
    const std::string source = dir / "big.bin";
    const std::uint64_t length = 4 * GiB + 4097;
    WriteFile(source, "");
    std::filesystem::resize_file(source, length);
    // Marks where 32-bit arithmetic would go wrong: the start, both sides of
    // 4 GiB, and the last bytes.
    WriteAt(source, 0, RandomBytes(4096, 1));
    WriteAt(source, 4 * GiB - 2048, RandomBytes(4096, 2));
    WriteAt(source, length - 100, RandomBytes(100, 3));

    ScriptedBoxes boxes;
    RecordingWindow window;
    std::filesystem::create_directory(dir / "parts");
    ASSERT_EQ(SplitThreadProc({source, dir / "parts", GiB, window.GetSafeHwnd()}), 0u);
    EXPECT_EQ(boxes.shown.front(), SplitConfirmation(5));
    std::vector<std::string> parts;
    for (std::uint32_t k = 1; k <= 5; ++k) {
        parts.push_back(PartPath(dir / "parts/big.bin", k));
        EXPECT_EQ(std::filesystem::file_size(parts.back()), k < 5 ? GiB : 4097u);
    }
    EXPECT_FALSE(Exists(PartPath(dir / "parts/big.bin", 6)));
    EXPECT_EQ(window.Progress().back(), 100);

    ASSERT_EQ(JoinThreadProc({parts, dir / "joined.bin", window.GetSafeHwnd()}), 0u);
    EXPECT_EQ(boxes.shown[boxes.shown.size() - 2], JoinConfirmation(5, 4294971393));
    for (const std::string& part : parts)
        std::filesystem::remove(part);

    CompareThreadProc({source, dir / "joined.bin", window.GetSafeHwnd()});
    EXPECT_EQ(boxes.shown.back().text, "No difference is found between the files!");

    ChecksumThreadProc({source, window.GetSafeHwnd()});
    std::string expected = Md5sum(source);
    for (char& c : expected)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(window.digest, expected);
}
