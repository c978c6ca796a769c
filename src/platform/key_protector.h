#pragma once
// Protection of the database key file for the signed-in user of this PC.
// Windows uses DPAPI; other systems use an equivalent bound to the machine and user.
// This header is free of Qt so that the Windows source can include it.

#include <memory>
#include <stdexcept>
#include <string>

namespace platform {

using Bytes = std::string;

// The application's fixed optional entropy: the same 21 characters in every build,
// given both when protecting and when unprotecting.
inline constexpr char kKeyEntropy[] = "LumaraLaundryKeyV1!#%";
static_assert(sizeof(kKeyEntropy) - 1 == 21, "the key entropy is 21 characters");

// Raised when protecting or unprotecting fails; the text names the operation.
class KeyProtectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class KeyProtector {
public:
    virtual ~KeyProtector() = default;
    virtual Bytes protect(const Bytes &plain) const = 0;
    virtual Bytes unprotect(const Bytes &sealed) const = 0;
};

// The protector of this operating system for the current user.
std::unique_ptr<KeyProtector> systemKeyProtector();

} // namespace platform
