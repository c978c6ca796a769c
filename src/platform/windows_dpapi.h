#pragma once
// DPAPI protection of the key file in the current user's scope. No Qt here.

#include "platform/key_protector.h"

#include <utility>

namespace platform {

class WindowsDpapi final : public KeyProtector {
public:
    // The application's fixed entropy; another one is for tests that prove a
    // blob sealed with one entropy does not open with another.
    explicit WindowsDpapi(Bytes entropy = Bytes(kKeyEntropy, sizeof(kKeyEntropy) - 1))
        : entropy_(std::move(entropy))
    {
    }

    Bytes protect(const Bytes &plain) const override;
    Bytes unprotect(const Bytes &sealed) const override;

private:
    Bytes entropy_;
};

} // namespace platform
