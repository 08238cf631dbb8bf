#include "platform/Digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>

namespace {

struct MdDeleter {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
struct MdContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

const char* EvpName(DigestAlgorithm algorithm)
{
    switch (algorithm) {
    case DigestAlgorithm::MD5:
        return "MD5";
    case DigestAlgorithm::SHA1:
        return "SHA1";
    case DigestAlgorithm::SHA256:
        return "SHA256";
    case DigestAlgorithm::SHA512:
        return "SHA512";
    }
    return "";
}

} // namespace

// The algorithm's implementation and one hash object; both are given back on every way out.
struct CDigest::State {
    std::unique_ptr<EVP_MD, MdDeleter> md;
    std::unique_ptr<EVP_MD_CTX, MdContextDeleter> context;
};

CDigest::CDigest(DigestAlgorithm algorithm) : m_algorithm(algorithm)
{
    // The library stays usable to the very end of the process: a job may
    // still be hashing when the program ends.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    auto state = std::make_unique<State>();
    state->md.reset(EVP_MD_fetch(nullptr, EvpName(algorithm), nullptr));
    if (!state->md)
        return;
    state->context.reset(EVP_MD_CTX_new());
    if (!state->context || EVP_DigestInit_ex(state->context.get(), state->md.get(), nullptr) != 1)
        return;
    m_state = std::move(state);
}

CDigest::~CDigest() = default;

bool CDigest::Update(const void* bytes, std::size_t count)
{
    return m_state && EVP_DigestUpdate(m_state->context.get(), bytes, count) == 1;
}

bool CDigest::Final(unsigned char* digest)
{
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!m_state || EVP_DigestFinal_ex(m_state->context.get(), value, &length) != 1 || length != Size())
        return false;
    std::copy(value, value + length, digest);
    return true;
}
