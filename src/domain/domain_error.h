#pragma once
// A broken business rule. It carries only a snake_case code; the screens turn the
// code into Arabic with errorMessage().

#include <QString>

#include <stdexcept>

class DomainError : public std::runtime_error {
public:
    explicit DomainError(const QString &code)
        : std::runtime_error(("DomainError(" + code + ")").toStdString()), code_(code) {}
    QString code() const { return code_; }

private:
    QString code_;
};
