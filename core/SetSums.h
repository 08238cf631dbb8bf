// The checksums of each file a split writes or a join reads, and of the whole
// file, taken in the copy's own pass: with a digest of the system's service,
// or with CRC-32 for the lists other programs write.
#pragma once

#include "core/Crc32.h"
#include "core/LargeFile.h"
#include "platform/Digest.h"

#include <memory>
#include <optional>
#include <string>

// One run of bytes summed, as lower-case hexadecimal digits.
class RunningSum {
public:
    // None: CRC-32, written as eight digits.
    explicit RunningSum(std::optional<DigestAlgorithm> algorithm);

    void Update(const void* bytes, std::size_t count);
    // The digits of every byte given; nothing may be given after.
    std::string Digits();

private:
    static void Require(bool done);

    std::unique_ptr<CDigest> m_digest;
    Crc32 m_crc;
};

class SetSums : public CopyWatcher {
public:
    explicit SetSums(std::optional<DigestAlgorithm> algorithm) : m_algorithm(algorithm), m_whole(algorithm) {}

    void Copied(const void* bytes, std::size_t count) override;
    // Hands the part's digits to PartSummed and starts the next part's sum.
    bool Ended(std::size_t index) override;

    std::uint64_t WholeLength() const { return m_length; }
    // Once the last part has ended.
    std::string WholeDigits() { return m_whole.Digits(); }

protected:
    // Part index (from 0) is whole, and has these digits; false ends the
    // operation as the watcher's Ended does.
    virtual bool PartSummed(std::size_t index, const std::string& digits) = 0;

private:
    std::optional<DigestAlgorithm> m_algorithm;
    RunningSum m_whole;
    std::optional<RunningSum> m_part;
    std::uint64_t m_length = 0;
};
