#pragma once
// The backend of a dialog's form: a screen backend whose refusals stay in the
// dialog's error line (errorText) with the dialog open on its input, instead of
// a snack. The line is cleared when the form opens for a new intent and when a
// submission succeeds. A form fills its fields in its own begin(), which calls
// openForm(), and writes through submit() with write()/writeValue(), so a
// refusal of the engine reaches the line without a word in the form.

#include "common/screen_backend.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

class FormBackend : public ScreenBackend {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    using ScreenBackend::ScreenBackend;

    QString errorText() const { return errorText_; }

Q_SIGNALS:
    void errorTextChanged();

protected:
    // A refusal the form finds itself (an unreadable amount) before writing.
    void setErrorText(const QString &text);

    void showFailure(const QString &message) override { setErrorText(message); }
    void formOpened() override { setErrorText(QString()); }
    void formDone() override { setErrorText(QString()); }

private:
    QString errorText_;
};
