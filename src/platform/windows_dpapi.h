#pragma once
// DPAPI protection of the key file in the current user's scope. No Qt here.

#include "platform/key_protector.h"

namespace platform {

class WindowsDpapi final : public KeyProtector {
public:
    Bytes protect(const Bytes &plain) const override;
    Bytes unprotect(const Bytes &sealed) const override;
};

} // namespace platform
