// The Windows platform layer on Windows itself (here: under Wine). Cross-compiled
// with MinGW-w64 and free of Qt: the key file's data protection, the Downloads
// folder from USERPROFILE, and release file names on Windows' own file system.
// Prints one line per check; exits 1 when any check failed.

#include "platform/desktop.h"
#include "platform/file_names.h"
#include "platform/secret_line.h"
#include "platform/windows_dpapi.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::Bytes;

namespace {

int failures = 0;

void check(bool ok, const std::string &what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
    if (!ok)
        ++failures;
}

// The text of the failure `run` raises, or "" when it raises nothing.
std::string failureOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const platform::KeyProtectionError &e) {
        return e.what();
    }
    return {};
}

std::string utf8(const std::u16string &text)
{
    const std::wstring wide(text.begin(), text.end());
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// A database key as the key store makes one: 32 random bytes as 64 hex digits.
Bytes randomKey()
{
    unsigned char bytes[32];
    if (BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
        return {};
    static const char digits[] = "0123456789abcdef";
    Bytes key;
    for (const unsigned char b : bytes) {
        key += digits[b >> 4];
        key += digits[b & 15];
    }
    return key;
}

void keyProtection()
{
    const Bytes key = randomKey();
    check(key.size() == 64, "a random 64-digit key");
    const platform::WindowsDpapi dpapi;
    const Bytes sealed = dpapi.protect(key);
    check(!sealed.empty() && sealed.find(key) == Bytes::npos, "the sealed key does not hold the key");
    check(dpapi.unprotect(sealed) == key, "unprotecting gives the key back");

    const Bytes again = platform::systemKeyProtector()->protect(key);
    check(again != sealed, "sealing twice gives different bytes");
    check(platform::systemKeyProtector()->unprotect(again) == key, "the system protector opens its own seal");

    // Windows and Wine both answer a wrong entropy and a broken seal with
    // ERROR_INVALID_DATA.
    const std::string refused = "DPAPI unprotect failed (error 13)";
    const platform::WindowsDpapi otherEntropy("LumaraLaundryKeyV2!#%");
    std::string text = failureOf([&] { otherEntropy.unprotect(sealed); });
    check(text == refused, "another entropy is refused: \"" + text + "\"");
    const platform::WindowsDpapi noEntropy("");
    text = failureOf([&] { noEntropy.unprotect(sealed); });
    check(text == refused, "no entropy is refused: \"" + text + "\"");

    Bytes flipped = sealed;
    flipped.back() = char(flipped.back() ^ 0x01);
    text = failureOf([&] { dpapi.unprotect(flipped); });
    check(text == refused, "a flipped byte is refused: \"" + text + "\"");
    check(dpapi.unprotect(sealed) == key, "the unbroken seal still opens");
}

void setProfile(const wchar_t *value) { SetEnvironmentVariableW(L"USERPROFILE", value); }

void downloadsFolder()
{
    const auto desktop = platform::systemDesktop();
    setProfile(L"C:\\Users\\\u0645\u063a\u0633\u0644\u0629 \u0627\u0644\u0646\u0648\u0631");
    check(desktop->downloadsFolder()
              == fs::path(L"C:\\Users\\\u0645\u063a\u0633\u0644\u0629 \u0627\u0644\u0646\u0648\u0631\\Downloads"),
          "Downloads under an Arabic USERPROFILE");
    setProfile(nullptr);
    check(desktop->downloadsFolder() == fs::current_path() / L"Downloads",
          "Downloads under the current folder without USERPROFILE");
}

// Each hostile name is reduced by the rule, then written for real inside the
// Downloads folder of a fresh profile: the file must land there under exactly
// the expected name, and nothing may appear anywhere else.
void releaseFileNames()
{
    struct Case {
        std::u16string given, expected;
    };
    const Case cases[] = {
        {u"laundry-1.5.0.zip", u"laundry-1.5.0.zip"},
        {u"../../evil.zip", u"evil.zip"},
        {u"..\\..\\Windows\\System32\\evil.dll", u"evil.dll"},
        {u"C:evil2.zip", u"evil2.zip"},
        {u"C:\\Windows\\evil3.zip", u"evil3.zip"},
        {u"\\\\server\\share\\x.zip", u"x.zip"},
        {u"\\\\?\\C:\\y.zip", u"y.zip"},
        {u"a.zip:hidden", u"hidden"},
        {u"a<b>|c?*\".zip", u"abc.zip"},
        {u"a\nb\tc2.zip", u"abc2.zip"},
        {u"d.zip. . ", u"d.zip"},
        {u"..", u"laundry-update.zip"},
        {u"NUL.zip", u"laundry-update.zip"},
        {u"com1", u"laundry-update.zip"},
        {u"\u062a\u062d\u062f\u064a\u062b.zip", u"\u062a\u062d\u062f\u064a\u062b.zip"},
    };

    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    const fs::path profile = fs::path(std::wstring(temp, length)) / (L"lumara-profile-" + std::to_wstring(GetCurrentProcessId()));
    fs::remove_all(profile);
    fs::create_directories(profile);
    setProfile(profile.wstring().c_str());
    const fs::path downloads = platform::systemDesktop()->downloadsFolder();
    check(downloads == profile / L"Downloads", "Downloads inside the test profile");
    fs::create_directories(downloads);

    std::set<std::u16string> expectedNames;
    for (const Case &c : cases) {
        const std::u16string name = platform::safeDownloadName(c.given);
        check(name == c.expected, "\"" + utf8(c.given) + "\" becomes \"" + utf8(name) + "\"");
        const fs::path file = downloads / fs::path(name);
        check(file.parent_path() == downloads, "\"" + utf8(name) + "\" stays in Downloads");
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << utf8(c.given);
        }
        std::ifstream in(file, std::ios::binary);
        const std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        check(back == utf8(c.given), "\"" + utf8(name) + "\" reads back what was written");
        expectedNames.insert(name);
    }

    std::set<std::u16string> found;
    for (const auto &entry : fs::directory_iterator(downloads))
        found.insert(entry.path().filename().u16string());
    check(found == expectedNames, "Downloads holds exactly the expected names");
    size_t outside = 0;
    for (const auto &entry : fs::recursive_directory_iterator(profile))
        outside += entry.path().parent_path() != downloads && entry.path() != downloads;
    check(outside == 0, "nothing was written outside Downloads");
    setProfile(nullptr);
    fs::remove_all(profile);
}

} // namespace

// Showing a file starts Explorer from the Windows folder, never a program named
// explorer.exe in the current folder (which a bare name would find first). This
// program stands in for such a planted one: started with "/select,..." it only
// leaves a mark beside itself.
void explorerByFullPath()
{
    wchar_t windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    check(length > 0 && platform::explorerProgram() == fs::path(std::wstring(windows, length)) / L"explorer.exe",
          "Explorer is named by its full path in the Windows folder");

    wchar_t self[MAX_PATH];
    const DWORD selfLength = GetModuleFileNameW(nullptr, self, MAX_PATH);
    const fs::path planted = fs::temp_directory_path() / L"lumara-explorer-test";
    fs::remove_all(planted);
    fs::create_directories(planted);
    fs::copy_file(fs::path(std::wstring(self, selfLength)), planted / L"explorer.exe");
    const fs::path before = fs::current_path();
    fs::current_path(planted);
    const bool started = platform::systemDesktop()->showInFileManager(planted / L"invoice.pdf");
    // The planted program marks at once when it runs; give it time to.
    Sleep(3000);
    fs::current_path(before);
    check(started, "Explorer was started");
    check(!fs::exists(planted / L"planted-explorer-ran"), "the explorer.exe of the current folder did not run");
    // Explorer keeps the folder it was started in while it runs.
    std::error_code ignored;
    fs::remove_all(planted, ignored);
}

// A passphrase with Arabic letters and Arabic-Indic digits reaches the tools as
// UTF-8: piped in as UTF-8 bytes, and typed at a console (its own UTF-16 keys,
// whatever the code page), without the line's CR LF.
void secretLines()
{
    const std::u16string typed = u"ورد الربيع ٢٠٢٦";
    const std::string expected = utf8(typed);
    HANDLE savedIn = GetStdHandle(STD_INPUT_HANDLE);

    HANDLE readEnd = nullptr, writeEnd = nullptr;
    check(CreatePipe(&readEnd, &writeEnd, nullptr, 0), "a pipe for standard input");
    const std::string piped = expected + "\r\nthe next line\r\n";
    DWORD written = 0;
    WriteFile(writeEnd, piped.data(), DWORD(piped.size()), &written, nullptr);
    CloseHandle(writeEnd);
    SetStdHandle(STD_INPUT_HANDLE, readEnd);
    const std::optional<std::string> fromPipe = platform::readSecretLine();
    check(fromPipe == expected, "the first line of a pipe, as UTF-8 without CR LF");
    CloseHandle(readEnd);

    // The console's input buffer, filled with key presses as a keyboard would.
    HANDLE console = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE && AllocConsole())
        console = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) {
        std::printf("skipped: no console to type into here\n");
        SetStdHandle(STD_INPUT_HANDLE, savedIn);
        return;
    }
    std::u16string keys = typed + u"\r";
    std::vector<INPUT_RECORD> records;
    for (char16_t c : keys) {
        for (BOOL down : {TRUE, FALSE}) {
            INPUT_RECORD r{};
            r.EventType = KEY_EVENT;
            r.Event.KeyEvent.bKeyDown = down;
            r.Event.KeyEvent.wRepeatCount = 1;
            r.Event.KeyEvent.wVirtualKeyCode = c == u'\r' ? VK_RETURN : 0;
            r.Event.KeyEvent.uChar.UnicodeChar = wchar_t(c);
            records.push_back(r);
        }
    }
    DWORD queued = 0;
    check(WriteConsoleInputW(console, records.data(), DWORD(records.size()), &queued) && queued == records.size(),
          "the key presses are queued at the console");
    SetStdHandle(STD_INPUT_HANDLE, console);
    const std::optional<std::string> fromConsole = platform::readSecretLine();
    check(fromConsole == expected, "a line typed at the console, as UTF-8 without CR LF");
    DWORD after = 0;
    GetConsoleMode(console, &after);
    check(after == mode, "the console's echo is back as it was");
    SetStdHandle(STD_INPUT_HANDLE, savedIn);
    CloseHandle(console);
}

int main(int argc, char **argv)
{
    // Started as the planted "explorer.exe": leave the mark and go.
    if (argc > 1 && std::string(argv[1]).rfind("/select,", 0) == 0) {
        wchar_t self[MAX_PATH];
        const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::ofstream(fs::path(std::wstring(self, length)).parent_path() / L"planted-explorer-ran") << "ran";
        return 0;
    }
    try {
        keyProtection();
        downloadsFolder();
        releaseFileNames();
        explorerByFullPath();
        secretLines();
    } catch (const std::exception &e) {
        check(false, std::string("unexpected failure: ") + e.what());
    }
    std::printf("%s\n", failures ? "FAILED" : "all checks passed");
    return failures ? 1 : 0;
}
