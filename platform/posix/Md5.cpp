#include "platform/Md5.h"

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

} // namespace

// The hash service and one MD5 object; both are given back on every way out.
struct CMd5::State {
    std::unique_ptr<EVP_MD, MdDeleter> md;
    std::unique_ptr<EVP_MD_CTX, MdContextDeleter> context;
};

CMd5::CMd5()
{
    // The library stays usable to the very end of the process: a job may
    // still be hashing when the program ends.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    auto state = std::make_unique<State>();
    state->md.reset(EVP_MD_fetch(nullptr, "MD5", nullptr));
    if (!state->md)
        return;
    state->context.reset(EVP_MD_CTX_new());
    if (!state->context || EVP_DigestInit_ex(state->context.get(), state->md.get(), nullptr) != 1)
        return;
    m_state = std::move(state);
}

CMd5::~CMd5() = default;

bool CMd5::Update(const void* bytes, std::size_t count)
{
    return m_state && EVP_DigestUpdate(m_state->context.get(), bytes, count) == 1;
}

bool CMd5::Final(unsigned char digest[kDigestSize])
{
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!m_state || EVP_DigestFinal_ex(m_state->context.get(), value, &length) != 1 || length != kDigestSize)
        return false;
    std::copy(value, value + kDigestSize, digest);
    return true;
}
