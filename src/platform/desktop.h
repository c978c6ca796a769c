#pragma once
// The user's desktop: where downloads go, and showing a file in the system's
// file manager. Free of Qt so that the Windows source can include it.

#include <filesystem>
#include <memory>
#include <string>

namespace platform {

class Desktop {
public:
    virtual ~Desktop() = default;
    // The user's Downloads folder; it may not exist yet.
    virtual std::filesystem::path downloadsFolder() const = 0;
    // Opens the file manager on the file's folder, with the file selected where the
    // system can. Returns at once: nothing waits for the file manager. False when
    // it could not be started.
    virtual bool showInFileManager(const std::filesystem::path &file) const = 0;
    // Hands a link to the system (the browser, the dialer, the mail program,
    // WhatsApp). The caller has checked the scheme. False when it was refused.
    virtual bool openUrl(const std::string &url) const = 0;
};

// The desktop of this operating system.
std::unique_ptr<Desktop> systemDesktop();

#ifdef _WIN32
// Explorer by its full path in the Windows folder (empty when that cannot be read).
std::filesystem::path explorerProgram();
#endif

} // namespace platform
