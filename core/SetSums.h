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

// The part's sum and the whole file's each run on a thread of their own,
// beside the copy: a copy from the disk then takes the longer of the copying
// and the summing, not their sum (SHA-256 of each part and of the whole file
// costs a core twice the bytes). The copy reads into blocks of the sums' own,
// which stay untouched until both sums have taken them; a few blocks in
// flight keep the copy from waiting for either. Where the system refuses a
// thread, the copy sums each block itself, as it copies it.
class SetSums : public CopyWatcher {
public:
    explicit SetSums(std::optional<DigestAlgorithm> algorithm);
    // Stops the sums; what they had not taken is not summed.
    ~SetSums() override;
    SetSums(const SetSums&) = delete;
    SetSums& operator=(const SetSums&) = delete;

    void* Buffer(void* own) override;
    void Copied(const void* bytes, std::size_t count) override;
    // Waits for the sum of every part ended but the last lag ones (see
    // SetLag), in order, and hands each one's digits to PartSummed.
    bool Ended(std::size_t index) override;

    std::uint64_t WholeLength() const { return m_length; }
    // Once the last part has ended.
    std::string WholeDigits();

protected:
    // Part index (from 0) is whole, and has these digits; false ends the
    // operation as the watcher's Ended does.
    virtual bool PartSummed(std::size_t index, const std::string& digits) = 0;

    // How many of the parts ended last Ended leaves to be summed while the
    // next is copied: 0 (the default) waits for each part's own sum before
    // the copy goes on; 1 lets the copy go on into the next part, and hands
    // a part's digits on at the end of the part after it, so that a set of
    // many small parts does not wait at each for the other thread. 0 again
    // at the last part hands on every part's digits.
    void SetLag(std::size_t parts) { m_lag = parts; }

private:
    struct Summing;
    void StopThreads();

    std::unique_ptr<Summing> m_summing;
    std::uint64_t m_length = 0;
    std::size_t m_lag = 0;
    // Parts ended, and parts whose digits went to PartSummed.
    std::size_t m_ended = 0;
    std::size_t m_summed = 0;
};
