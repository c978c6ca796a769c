// DPAPI key file protection. Compiled only for Windows; it must not include Qt so
// that it can be syntax-checked with the MinGW cross compiler on any machine.

#include "platform/windows_dpapi.h"

#include <windows.h>
#include <dpapi.h>

#include <cstring>
#include <vector>

namespace platform {

namespace {

enum class Direction { Protect, Unprotect };

Bytes transform(const Bytes &input, const Bytes &entropyBytes, Direction direction)
{
    // Copies of the input and the entropy in blobs of their own, released below
    // on success and failure alike.
    std::vector<BYTE> in(input.begin(), input.end());
    std::vector<BYTE> entropy(entropyBytes.begin(), entropyBytes.end());

    DATA_BLOB inBlob;
    inBlob.cbData = static_cast<DWORD>(in.size());
    inBlob.pbData = in.empty() ? nullptr : in.data();
    DATA_BLOB entropyBlob;
    entropyBlob.cbData = static_cast<DWORD>(entropy.size());
    entropyBlob.pbData = entropy.empty() ? nullptr : entropy.data();
    DATA_BLOB outBlob;
    outBlob.cbData = 0;
    outBlob.pbData = nullptr;

    const DWORD flags = CRYPTPROTECT_UI_FORBIDDEN; // 1: never prompt
    BOOL ok;
    if (direction == Direction::Protect)
        ok = CryptProtectData(&inBlob, nullptr, &entropyBlob, nullptr, nullptr, flags, &outBlob);
    else
        ok = CryptUnprotectData(&inBlob, nullptr, &entropyBlob, nullptr, nullptr, flags, &outBlob);

    if (!ok) {
        const DWORD error = GetLastError();
        if (outBlob.pbData)
            LocalFree(outBlob.pbData);
        SecureZeroMemory(in.data(), in.size());
        throw KeyProtectionError(std::string("DPAPI ") + (direction == Direction::Protect ? "protect" : "unprotect")
                                 + " failed (error " + std::to_string(static_cast<unsigned long>(error)) + ")");
    }

    Bytes out(reinterpret_cast<const char *>(outBlob.pbData), outBlob.cbData);
    SecureZeroMemory(outBlob.pbData, outBlob.cbData);
    LocalFree(outBlob.pbData);
    SecureZeroMemory(in.data(), in.size());
    return out;
}

} // namespace

Bytes WindowsDpapi::protect(const Bytes &plain) const { return transform(plain, entropy_, Direction::Protect); }
Bytes WindowsDpapi::unprotect(const Bytes &sealed) const { return transform(sealed, entropy_, Direction::Unprotect); }

std::unique_ptr<KeyProtector> systemKeyProtector() { return std::make_unique<WindowsDpapi>(); }

} // namespace platform
