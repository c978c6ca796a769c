#pragma once
// Which screen fills the window once the database is open, chosen again on every
// notification: the required-update page while the running version is no longer
// supported, else the frame once setup is done, else the first-run setup. Finishing
// setup or a release check that demands an update switches it without a restart.

#include "common/screen_backend.h"

#include <QtQml/qqmlregistration.h>

class RootChoice : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Screen screen READ screen NOTIFY changed)

public:
    enum Screen { Setup, Shell, UpdateRequired };
    Q_ENUM(Screen)

    using ScreenBackend::ScreenBackend;

    Screen screen() const { return screen_; }

protected:
    void refresh() override;

private:
    Screen screen_ = Setup;
};
