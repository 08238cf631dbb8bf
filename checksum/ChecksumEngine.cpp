#include "core/LargeFile.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>

namespace {

struct MdDeleter {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
struct MdContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

} // namespace

int CLargeFile::CalculateMD5(HWND hWnd, const std::string& strText, bool bFromFile, bool bUpperCase,
                             char szDigest[33])
{
    const char* const digits = bUpperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    const auto fail = [szDigest] {
        szDigest[0] = '\0';
        return 0;
    };

    // The library stays usable to the very end of the process: a job may
    // still be hashing when the program ends.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    // The hash service and one MD5 object; both are given back on every way out.
    const std::unique_ptr<EVP_MD, MdDeleter> md(EVP_MD_fetch(nullptr, "MD5", nullptr));
    if (!md)
        return fail();
    const std::unique_ptr<EVP_MD_CTX, MdContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), md.get(), nullptr) != 1)
        return fail();

    // The digest as text, copied out only when all of it is known.
    const auto finish = [&] {
        unsigned char value[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        char text[33] = {};
        const bool computed = EVP_DigestFinal_ex(context.get(), value, &length) == 1 && length == 16;
        if (computed) {
            for (unsigned i = 0; i < 16; ++i) {
                text[2 * i] = digits[value[i] >> 4];
                text[2 * i + 1] = digits[value[i] & 0x0F];
            }
        }
        std::memcpy(szDigest, text, sizeof text);
        return computed ? 1 : 0;
    };

    if (!bFromFile) {
        // A text is hashed at once: there is only the finish to tell.
        const int result = EVP_DigestUpdate(context.get(), strText.data(), strText.size()) == 1 ? finish() : fail();
        SendOperationState(hWnd, false);
        return result;
    }
    if (!IsOpen())
        return fail();
    try {
        const std::uint64_t total = GetLength();
        ProgressMeter progress(hWnd, total);
        BlockBuffer block;
        OperationScope operation(hWnd);
        std::uint64_t done = 0;
        // Until a read brings nothing: a whole number of blocks takes one more read.
        for (std::size_t n; (n = Read(block.data(), TRANSFER_BLOCK_SIZE)) != 0;) {
            // The next blocks come from the disk while this one is hashed.
            ReadAhead(kReadAhead);
            if (EVP_DigestUpdate(context.get(), block.data(), n) != 1)
                return fail();
            progress.Advance(n);
            done += n;
            // A file that grows while it is read would never end: stop once it is past its length.
            CheckLength(*this, total, done, false);
            // Every block is a poll point, the last short one too; the
            // output is left as the caller gave it.
            if (PollCancel())
                return 0;
        }
        // A digest of some bytes of one version and some of another is no digest.
        CheckLength(*this, total, done, true);
        return finish();
    } catch (const CFileException& error) {
        // A failed read is a failure, never the end of the file.
        Fail(error);
        return fail();
    }
}
