/*
 * Reads the line by one of two routes: GetConsoleMode succeeds only for a console, whose UTF-16
 * text is converted at the end, while other input is taken as raw bytes. Both routes tell no input
 * (nullopt) from a bare line end (empty string).
 */
#include "platform/secret_line.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace platform {

namespace {

std::string toUtf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    // The first call only measures. The length is passed explicitly, so size counts no terminating
    // null; a length of 0 would make the call fail, hence the early return.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// The console's own characters, echo off, up to the Enter.
std::optional<std::string> fromConsole(HANDLE in, DWORD mode)
{
    SetConsoleMode(in, (mode | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) & ~DWORD(ENABLE_ECHO_INPUT));
    std::wstring line;
    bool ended = false, any = false;
    wchar_t chunk[256];
    // A line longer than 256 units arrives in several chunks. Converting only the joined line
    // keeps a surrogate pair split between two chunks whole.
    while (!ended) {
        DWORD got = 0;
        if (!ReadConsoleW(in, chunk, DWORD(std::size(chunk)), &got, nullptr) || got == 0)
            break;
        any = true;
        for (DWORD i = 0; i < got && !ended; ++i) {
            if (chunk[i] == L'\n')
                ended = true;
            else
                line.push_back(chunk[i]);
        }
    }
    SetConsoleMode(in, mode);
    std::fputc('\n', stderr); // the Enter that was not echoed
    if (!any)
        return std::nullopt;
    if (!line.empty() && line.back() == L'\r')
        line.pop_back();
    return toUtf8(line);
}

// The first line of a pipe or a file, as UTF-8 bytes.
std::optional<std::string> fromPipe(HANDLE in)
{
    std::string line;
    bool any = false;
    char c = 0;
    DWORD got = 0;
    // Reading one byte at a time leaves whatever follows the line end unread in the handle.
    while (ReadFile(in, &c, 1, &got, nullptr) && got == 1) {
        any = true;
        if (c == '\n')
            break;
        line.push_back(c);
    }
    if (!any)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

std::optional<std::string> readSecretLine()
{
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in == INVALID_HANDLE_VALUE || in == nullptr)
        return std::nullopt;
    DWORD mode = 0;
    if (GetConsoleMode(in, &mode))
        return fromConsole(in, mode);
    return fromPipe(in);
}

} // namespace platform
