/*
 * Keeps the error line's text and signals only real changes.
 */
#include "common/form_backend.h"

void FormBackend::setErrorText(const QString &text)
{
    if (text == errorText_)
        return;
    errorText_ = text;
    Q_EMIT errorTextChanged();
}
