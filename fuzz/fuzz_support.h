#pragma once
// Shared by the fuzz targets: a property check that stops the run with a message
// (libFuzzer then keeps the input as a crash file), and text from fuzzed bytes.

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                                   \
    do {                                                                                                        \
        if (!(condition)) {                                                                                     \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);              \
            std::abort();                                                                                       \
        }                                                                                                       \
    } while (false)

namespace fuzz {

// Bytes as a reader, a keyboard or a server would hand them over: UTF-8, with
// invalid sequences replaced as Qt does everywhere else.
inline QString text(const std::string &bytes) { return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())); }

inline QString text(FuzzedDataProvider &in, size_t maxBytes = 300)
{
    return text(in.ConsumeRandomLengthString(maxBytes));
}

} // namespace fuzz
