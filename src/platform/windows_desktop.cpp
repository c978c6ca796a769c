// The Windows desktop: USERPROFILE\Downloads, and Explorer with "/select,".
// No Qt here, so the cross compiler can check this file on any machine.

#include "platform/desktop.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace platform {
namespace {

class WindowsDesktop final : public Desktop {
public:
    std::filesystem::path downloadsFolder() const override
    {
        // The profile folder may hold any characters, so it is read as UTF-16.
        const DWORD size = GetEnvironmentVariableW(L"USERPROFILE", nullptr, 0);
        std::wstring profile;
        if (size > 0) {
            profile.resize(size);
            const DWORD written = GetEnvironmentVariableW(L"USERPROFILE", profile.data(), size);
            profile.resize(written < size ? written : 0);
        }
        const std::filesystem::path base = profile.empty() ? std::filesystem::current_path()
                                                           : std::filesystem::path(profile);
        return base / L"Downloads";
    }

    bool showInFileManager(const std::filesystem::path &file) const override
    {
        // The program by its full path: by bare name CreateProcessW looks in the
        // program's and the current folder first, where any "explorer.exe" would run.
        const std::filesystem::path program = explorerProgram();
        if (program.empty())
            return false;
        std::wstring command = L"explorer.exe /select,\"" + file.wstring() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process))
            return false;
        // Explorer's exit code says nothing useful, and waiting would hold the window.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return true;
    }

    bool openUrl(const std::string &url) const override
    {
        const int size = MultiByteToWideChar(CP_UTF8, 0, url.c_str(), -1, nullptr, 0);
        if (size <= 0)
            return false;
        std::wstring wide(size_t(size), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, url.c_str(), -1, wide.data(), size);
        // ShellExecute reports success with a value above 32.
        return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
    }
};

} // namespace

std::filesystem::path explorerProgram()
{
    wchar_t folder[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    return std::filesystem::path(std::wstring(folder, length)) / L"explorer.exe";
}

std::unique_ptr<Desktop> systemDesktop()
{
    return std::make_unique<WindowsDesktop>();
}

} // namespace platform
