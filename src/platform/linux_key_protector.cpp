/*
 * Seals and opens the key file with AES-GCM under a key that is derived again on each call from
 * the machine id, the uid and the fixed entropy, so equal inputs give the same key. Sealing writes
 * nonce, ciphertext and tag into one buffer, and opening cuts that buffer apart by the same sizes.
 * Failed checks leave through one helper that throws KeyProtectionError with the operation's name.
 */
#include "platform/linux_key_protector.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <unistd.h>

#include <fstream>
#include <memory>

namespace platform {

namespace {

// These sizes fix the layout of sealed data, so changing one makes existing key files unreadable.
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
constexpr int kKeySize = 32;

[[noreturn]] void fail(const char *operation, const std::string &why)
{
    throw KeyProtectionError(std::string("AES-GCM ") + operation + " failed (" + why + ")");
}

std::string readMachineId()
{
    // The second path is tried only when the first gives no line or one that is empty after
    // trimming.
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(path);
        std::string id;
        if (in && std::getline(in, id)) {
            while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' '))
                id.pop_back();
            if (!id.empty())
                return id;
        }
    }
    return {};
}

// Frees the context on every way out, including the throw in fail. ctx is null when the allocation
// failed, so users test it before the first call.
struct CipherCtx {
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

} // namespace

LinuxKeyProtector::LinuxKeyProtector()
    : machineId_(readMachineId()), uid_(unsigned(getuid()))
{
    // A missing id does not stop construction; deriveKey raises the error on first use.
    machineIdMissing_ = machineId_.empty();
}

LinuxKeyProtector::LinuxKeyProtector(std::string machineId, unsigned uid)
    : machineId_(std::move(machineId)), uid_(uid)
{
    machineIdMissing_ = machineId_.empty();
}

// HKDF takes the entropy as salt, the machine id as input key and the uid inside the info text,
// for example "laundry.key uid=1000". Changing any of them, even one character of that text, gives
// another key, and existing files no longer open.
Bytes LinuxKeyProtector::deriveKey(const char *operation) const
{
    if (machineIdMissing_)
        fail(operation, "no machine id");
    const std::string info = "laundry.key uid=" + std::to_string(uid_);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> pctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr),
                                                                      EVP_PKEY_CTX_free);
    unsigned char key[kKeySize];
    size_t len = sizeof key;
    // The setters must follow EVP_PKEY_derive_init, and the chain stops at the first failure. len
    // goes in as the buffer size and comes back as the bytes written.
    if (!pctx || EVP_PKEY_derive_init(pctx.get()) <= 0
        || EVP_PKEY_CTX_set_hkdf_md(pctx.get(), EVP_sha256()) <= 0
        || EVP_PKEY_CTX_set1_hkdf_salt(pctx.get(), reinterpret_cast<const unsigned char *>(kKeyEntropy),
                                       int(sizeof(kKeyEntropy) - 1)) <= 0
        || EVP_PKEY_CTX_set1_hkdf_key(pctx.get(), reinterpret_cast<const unsigned char *>(machineId_.data()),
                                      int(machineId_.size())) <= 0
        || EVP_PKEY_CTX_add1_hkdf_info(pctx.get(), reinterpret_cast<const unsigned char *>(info.data()),
                                       int(info.size())) <= 0
        || EVP_PKEY_derive(pctx.get(), key, &len) <= 0 || len != sizeof key)
        fail(operation, "key derivation");
    Bytes out(reinterpret_cast<const char *>(key), sizeof key);
    OPENSSL_cleanse(key, sizeof key);
    return out;
}

Bytes LinuxKeyProtector::protect(const Bytes &plain) const
{
    const Bytes key = deriveKey("protect");
    unsigned char nonce[kNonceSize];
    // The key is the same on each call and GCM must not meet a nonce twice under one key, so each
    // sealing draws a new one.
    if (RAND_bytes(nonce, sizeof nonce) != 1)
        fail("protect", "no random source");

    CipherCtx c;
    // For 32 plain bytes this is 60: nonce at 0, ciphertext at 12, tag at 44.
    Bytes out(kNonceSize + plain.size() + kTagSize, '\0');
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    std::copy(nonce, nonce + kNonceSize, o);
    int n = 0, fin = 0;
    // The cipher is set first without a key, so that the nonce length is in place before key and
    // nonce go in. The tag exists only after the final step, so it is fetched last.
    if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1
        || EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.data()), nonce) != 1
        || EVP_EncryptUpdate(c.ctx, o + kNonceSize, &n, reinterpret_cast<const unsigned char *>(plain.data()),
                             int(plain.size())) != 1
        || EVP_EncryptFinal_ex(c.ctx, o + kNonceSize + n, &fin) != 1
        || EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, o + kNonceSize + plain.size()) != 1)
        fail("protect", "cipher");
    return out;
}

Bytes LinuxKeyProtector::unprotect(const Bytes &sealed) const
{
    // Must precede the subtraction for bodySize, which would go negative. Exactly 28 bytes pass
    // and stand for an empty text.
    if (sealed.size() < size_t(kNonceSize + kTagSize))
        fail("unprotect", "data too short");
    const Bytes key = deriveKey("unprotect");
    const auto *in = reinterpret_cast<const unsigned char *>(sealed.data());
    const int bodySize = int(sealed.size()) - kNonceSize - kTagSize;

    CipherCtx c;
    Bytes out(size_t(bodySize), '\0');
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    unsigned char tag[kTagSize];
    std::copy(in + kNonceSize + bodySize, in + sealed.size(), tag);
    int n = 0, fin = 0;
    if (!c.ctx || EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1
        || EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.data()), in) != 1
        || EVP_DecryptUpdate(c.ctx, o, &n, in + kNonceSize, bodySize) != 1
        || EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag) != 1)
        fail("unprotect", "cipher");
    // The update step has already written text that is not yet authenticated; only this call
    // compares the tag. On a mismatch that text is wiped before the throw.
    if (EVP_DecryptFinal_ex(c.ctx, o + n, &fin) != 1) {
        OPENSSL_cleanse(o, size_t(bodySize));
        fail("unprotect", "the key file belongs to another user or machine, or is damaged");
    }
    return out;
}

std::unique_ptr<KeyProtector> systemKeyProtector() { return std::make_unique<LinuxKeyProtector>(); }

} // namespace platform
