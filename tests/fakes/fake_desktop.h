#pragma once
// A desktop whose Downloads folder is a test folder and whose file manager only
// records what it was asked to show.

#include "platform/desktop.h"

#include <QString>
#include <QStringList>

#include <memory>

class FakeDesktop final : public platform::Desktop {
public:
    explicit FakeDesktop(QString downloads, std::shared_ptr<QStringList> shown)
        : downloads_(std::move(downloads)), shown_(std::move(shown)) {}

    std::filesystem::path downloadsFolder() const override
    {
        return std::filesystem::path(downloads_.toStdU16String());
    }

    bool showInFileManager(const std::filesystem::path &file) const override
    {
        *shown_ << QString::fromStdU16String(file.u16string());
        return true;
    }

    // Recorded with the files shown: what the desktop was asked to open.
    bool openUrl(const std::string &url) const override
    {
        *shown_ << QString::fromStdString(url);
        return true;
    }

private:
    QString downloads_;
    std::shared_ptr<QStringList> shown_;
};
