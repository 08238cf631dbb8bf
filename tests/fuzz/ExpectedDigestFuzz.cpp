// A digest as a person types or pastes it into Expected, or gives it to
// --expect: any text.

#include "core/ChecksumList.h"
#include "tests/fuzz/FuzzInput.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<ExpectedDigest> digest = ParseExpectedDigest(fuzz::Text(data, size));
    if (digest) {
        fuzz::Require(digest->digits.size() == 2 * DigestSize(digest->algorithm), "the digits fit the algorithm");
        // The digest as the program prints it, in either case, is the same digest.
        for (const bool upperCase : {false, true}) {
            std::string printed = digest->digits;
            if (upperCase)
                std::transform(printed.begin(), printed.end(), printed.begin(), [](unsigned char c) { return std::toupper(c); });
            const std::optional<ExpectedDigest> again = ParseExpectedDigest(printed);
            fuzz::Require(again && again->algorithm == digest->algorithm && again->digits == digest->digits,
                          "a digest printed reads back as itself");
        }
    }
    // The bytes as a digest of each algorithm whose size they fill, printed and read back.
    for (const DigestAlgorithmNames& names : kDigestAlgorithms) {
        if (size != DigestSize(names.algorithm))
            continue;
        const std::optional<ExpectedDigest> printed = ParseExpectedDigest(HexDigits(data, size, true));
        fuzz::Require(printed && printed->algorithm == names.algorithm && printed->digits == HexDigits(data, size, false),
                      "a digest's bytes printed read back");
    }
    return 0;
}
