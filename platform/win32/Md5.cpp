#include "platform/Md5.h"

#include "platform/win32/Windows.h"

#include <wincrypt.h>

#include <algorithm>
#include <limits>

// The cryptographic provider and one MD5 object; both are given back on
// every way out.
struct CMd5::State {
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State()
    {
        if (hash != 0)
            ::CryptDestroyHash(hash);
        if (provider != 0)
            ::CryptReleaseContext(provider, 0);
    }
};

CMd5::CMd5()
{
    auto state = std::make_unique<State>();
    // A hash needs no key container.
    if (!::CryptAcquireContextW(&state->provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
        state->provider = 0;
        return;
    }
    if (!::CryptCreateHash(state->provider, CALG_MD5, 0, 0, &state->hash)) {
        state->hash = 0;
        return;
    }
    m_state = std::move(state);
}

CMd5::~CMd5() = default;

bool CMd5::Update(const void* bytes, std::size_t count)
{
    if (!m_state)
        return false;
    const auto* at = static_cast<const BYTE*>(bytes);
    // The service takes at most a DWORD of bytes at a time.
    do {
        const auto n = static_cast<DWORD>(std::min<std::size_t>(count, std::numeric_limits<DWORD>::max()));
        if (!::CryptHashData(m_state->hash, at, n, 0))
            return false;
        at += n;
        count -= n;
    } while (count != 0);
    return true;
}

bool CMd5::Final(unsigned char digest[kDigestSize])
{
    BYTE value[kDigestSize];
    DWORD length = sizeof value;
    if (!m_state || !::CryptGetHashParam(m_state->hash, HP_HASHVAL, value, &length, 0) || length != kDigestSize)
        return false;
    std::copy(value, value + kDigestSize, digest);
    return true;
}
