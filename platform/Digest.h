// The system's digest service: OpenSSL's EVP interface on Linux, CNG on
// Windows. One object hashes one run of bytes with one algorithm, fed block
// by block by whichever engine reads them.
#pragma once

#include <cstddef>
#include <memory>

enum class DigestAlgorithm { MD5, SHA1, SHA256, SHA512 };

// The digest's length in bytes.
constexpr std::size_t DigestSize(DigestAlgorithm algorithm)
{
    switch (algorithm) {
    case DigestAlgorithm::MD5:
        return 16;
    case DigestAlgorithm::SHA1:
        return 20;
    case DigestAlgorithm::SHA256:
        return 32;
    case DigestAlgorithm::SHA512:
        return 64;
    }
    return 0;
}

class CDigest {
public:
    static constexpr std::size_t kMaxDigestSize = 64;

    explicit CDigest(DigestAlgorithm algorithm);
    ~CDigest();
    CDigest(const CDigest&) = delete;
    CDigest& operator=(const CDigest&) = delete;

    // False when the service gave no hash object; nothing else succeeds then.
    explicit operator bool() const { return m_state != nullptr; }
    std::size_t Size() const { return DigestSize(m_algorithm); }
    bool Update(const void* bytes, std::size_t count);
    // Puts the Size() bytes of the digest of every byte given to Update into digest.
    bool Final(unsigned char* digest);

private:
    struct State;
    DigestAlgorithm m_algorithm;
    std::unique_ptr<State> m_state;
};
