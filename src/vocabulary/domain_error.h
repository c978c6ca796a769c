#pragma once
// A broken business rule. It carries only a snake_case code (ErrorCode::...); the
// screens turn the code into Arabic with errorMessage().

#include <QString>
#include <QtNumeric>

#include <stdexcept>

class DomainError : public std::runtime_error {
public:
    explicit DomainError(const QString &code)
        : std::runtime_error(("DomainError(" + code + ")").toStdString()), code_(code) {}
    QString code() const { return code_; }

private:
    QString code_;
};

// Sums and products of amounts or quantities that came from outside: one that
// does not fit in 64 bits is refused with the business error of that input
// instead of wrapping around into a small, plausible number.
inline qint64 checkedAdd(qint64 a, qint64 b, const QString &code)
{
    qint64 r = 0;
    if (qAddOverflow(a, b, &r))
        throw DomainError(code);
    return r;
}

inline qint64 checkedMul(qint64 a, qint64 b, const QString &code)
{
    qint64 r = 0;
    if (qMulOverflow(a, b, &r))
        throw DomainError(code);
    return r;
}
