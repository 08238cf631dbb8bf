// The system's MD5 service: OpenSSL's EVP interface on Linux, CryptoAPI on
// Windows. One object hashes one run of bytes.
#pragma once

#include <cstddef>
#include <memory>

class CMd5 {
public:
    static constexpr std::size_t kDigestSize = 16;

    CMd5();
    ~CMd5();
    CMd5(const CMd5&) = delete;
    CMd5& operator=(const CMd5&) = delete;

    // False when the service gave no hash object; nothing else succeeds then.
    explicit operator bool() const { return m_state != nullptr; }
    bool Update(const void* bytes, std::size_t count);
    // The digest of every byte given to Update.
    bool Final(unsigned char digest[kDigestSize]);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
