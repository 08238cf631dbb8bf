#include "platform/Digest.h"

#include "platform/win32/Windows.h"

#include <bcrypt.h>

#include <algorithm>
#include <limits>
#include <mutex>

namespace {

const wchar_t* CngName(DigestAlgorithm algorithm)
{
    switch (algorithm) {
    case DigestAlgorithm::MD5:
        return BCRYPT_MD5_ALGORITHM;
    case DigestAlgorithm::SHA1:
        return BCRYPT_SHA1_ALGORITHM;
    case DigestAlgorithm::SHA256:
        return BCRYPT_SHA256_ALGORITHM;
    case DigestAlgorithm::SHA512:
        return BCRYPT_SHA512_ALGORITHM;
    }
    return L"";
}

bool Succeeded(NTSTATUS status)
{
    return status >= 0;
}

// The algorithm's provider. Opening one is slow (the system finds, loads and
// readies it), and a join of 9,999 checked parts makes a hash object for
// each: every algorithm's provider is opened once, when first asked for, and
// kept for the program's life. Hash objects of one provider may be made and
// used on any thread. None while the system gives none.
BCRYPT_ALG_HANDLE Provider(DigestAlgorithm algorithm)
{
    static std::mutex mutex;
    static BCRYPT_ALG_HANDLE providers[4] = {};
    const std::lock_guard lock(mutex);
    BCRYPT_ALG_HANDLE& provider = providers[static_cast<int>(algorithm)];
    if (provider == nullptr && !Succeeded(::BCryptOpenAlgorithmProvider(&provider, CngName(algorithm), nullptr, 0)))
        provider = nullptr;
    return provider;
}

} // namespace

// One hash object, given back on every way out.
struct CDigest::State {
    BCRYPT_HASH_HANDLE hash = nullptr;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State()
    {
        if (hash != nullptr)
            ::BCryptDestroyHash(hash);
    }
};

CDigest::CDigest(DigestAlgorithm algorithm) : m_algorithm(algorithm)
{
    auto state = std::make_unique<State>();
    const BCRYPT_ALG_HANDLE provider = Provider(algorithm);
    if (provider == nullptr)
        return;
    // The system keeps the hash object's memory itself.
    if (!Succeeded(::BCryptCreateHash(provider, &state->hash, nullptr, 0, nullptr, 0, 0))) {
        state->hash = nullptr;
        return;
    }
    m_state = std::move(state);
}

CDigest::~CDigest() = default;

bool CDigest::Update(const void* bytes, std::size_t count)
{
    if (!m_state)
        return false;
    auto* at = static_cast<PUCHAR>(const_cast<void*>(bytes));
    // The service takes at most a ULONG of bytes at a time.
    do {
        const auto n = static_cast<ULONG>(std::min<std::size_t>(count, std::numeric_limits<ULONG>::max()));
        if (!Succeeded(::BCryptHashData(m_state->hash, at, n, 0)))
            return false;
        at += n;
        count -= n;
    } while (count != 0);
    return true;
}

bool CDigest::Final(unsigned char* digest)
{
    return m_state && Succeeded(::BCryptFinishHash(m_state->hash, digest, static_cast<ULONG>(Size()), 0));
}
