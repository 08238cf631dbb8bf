#include "core/SetSums.h"

#include "core/ChecksumList.h"

#include <stdexcept>

RunningSum::RunningSum(std::optional<DigestAlgorithm> algorithm)
{
    if (!algorithm)
        return;
    m_digest = std::make_unique<CDigest>(*algorithm);
    Require(static_cast<bool>(*m_digest));
}

void RunningSum::Require(bool done)
{
    // Only a broken digest service fails; nothing can be vouched for then,
    // and the job's runner reports the operation as failed.
    if (!done)
        throw std::runtime_error("the digest service failed");
}

void RunningSum::Update(const void* bytes, std::size_t count)
{
    if (m_digest)
        Require(m_digest->Update(bytes, count));
    else
        m_crc.Update(bytes, count);
}

std::string RunningSum::Digits()
{
    if (!m_digest)
        return CrcDigits(m_crc.Value());
    unsigned char digest[CDigest::kMaxDigestSize];
    Require(m_digest->Final(digest));
    return HexDigits(digest, m_digest->Size(), false);
}

void SetSums::Copied(const void* bytes, std::size_t count)
{
    if (!m_part)
        m_part.emplace(m_algorithm);
    m_part->Update(bytes, count);
    m_whole.Update(bytes, count);
    m_length += count;
}

bool SetSums::Ended(std::size_t index)
{
    // A part of no bytes was never given any.
    if (!m_part)
        m_part.emplace(m_algorithm);
    const std::string digits = m_part->Digits();
    m_part.reset();
    return PartSummed(index, digits);
}
