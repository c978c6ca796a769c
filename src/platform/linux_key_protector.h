#pragma once
// Key file protection for systems without DPAPI: AES-256-GCM under a key derived
// with HKDF-SHA256 from the machine id, the user's uid and the fixed entropy, so
// the file opens only for this user on this machine.
// Format: 12-byte nonce, ciphertext, 16-byte tag.

#include "platform/key_protector.h"

#include <string>

namespace platform {

class LinuxKeyProtector final : public KeyProtector {
public:
    // The system's machine id (/etc/machine-id, else /var/lib/dbus/machine-id)
    // and the real uid of the process.
    LinuxKeyProtector();
    // For tests: an explicit machine id and uid.
    LinuxKeyProtector(std::string machineId, unsigned uid);

    Bytes protect(const Bytes &plain) const override;
    Bytes unprotect(const Bytes &sealed) const override;

private:
    Bytes deriveKey(const char *operation) const;
    std::string machineId_;
    unsigned uid_;
    bool machineIdMissing_ = false;
};

} // namespace platform
