#include "core/BlockReader.h"
#include "core/LargeFile.h"

#include "platform/Md5.h"

#include <cstring>
#include <optional>

int CLargeFile::CalculateMD5(HWND hWnd, const std::string& strText, bool bFromFile, bool bUpperCase,
                             char szDigest[33])
{
    const char* const digits = bUpperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    const auto fail = [szDigest] {
        szDigest[0] = '\0';
        return 0;
    };

    CMd5 md5;
    if (!md5)
        return fail();

    // The digest as text, copied out only when all of it is known.
    const auto finish = [&] {
        unsigned char value[CMd5::kDigestSize];
        char text[33] = {};
        const bool computed = md5.Final(value);
        if (computed) {
            for (std::size_t i = 0; i < CMd5::kDigestSize; ++i) {
                text[2 * i] = digits[value[i] >> 4];
                text[2 * i + 1] = digits[value[i] & 0x0F];
            }
        }
        std::memcpy(szDigest, text, sizeof text);
        return computed ? 1 : 0;
    };

    if (!bFromFile) {
        // A text is hashed at once: there is only the finish to tell.
        const int result = md5.Update(strText.data(), strText.size()) ? finish() : fail();
        SendOperationState(hWnd, false);
        return result;
    }
    if (!IsOpen())
        return fail();
    // Outside the reading, so that a failure empties the output before the finish is sent.
    std::optional<OperationScope> operation;
    try {
        // The digest is of the bytes from where the file stands to its end.
        const std::uint64_t start = GetPosition();
        const std::uint64_t total = GetLength();
        ProgressMeter progress(hWnd, total > start ? total - start : 0);
        operation.emplace(hWnd);
        BlockReader reader(*this);
        std::uint64_t position = start;
        // Until a read brings nothing: a whole number of blocks takes one more read.
        for (;;) {
            const std::span<const std::byte> block = reader.Wait();
            if (block.empty())
                break;
            // The next block comes from the disk while this one is hashed.
            reader.ReadNext();
            if (!md5.Update(block.data(), block.size()))
                return fail();
            progress.Advance(block.size());
            position += block.size();
            // A file that grows while it is read would never end: stop once it is past its length.
            CheckLength(*this, total, position, false);
            // Every block is a poll point, the last short one too; the
            // output is left as the caller gave it.
            if (PollCancel())
                return 0;
        }
        // A digest of some bytes of one version and some of another is no digest.
        CheckLength(*this, total, position, true);
        return finish();
    } catch (const CFileException& error) {
        // A failed read is a failure, never the end of the file.
        Fail(error);
        return fail();
    }
}
