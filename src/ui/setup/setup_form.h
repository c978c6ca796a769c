#pragma once
// The first-run setup form: one property per field, and save(), which checks the
// name and then the acknowledgement and writes the settings through the guarded
// write(); the root screen moves on by itself on the notification that follows.

#include "common/form_backend.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

class SetupForm : public FormBackend {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name MEMBER name_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString address MEMBER address_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString mapUrl MEMBER mapUrl_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString phone MEMBER phone_ NOTIFY fieldsChanged)
    Q_PROPERTY(bool acknowledged MEMBER acknowledged_ NOTIFY fieldsChanged)

public:
    using FormBackend::FormBackend;


    // True when the settings were written; otherwise errorText says why.
    Q_INVOKABLE bool save();

Q_SIGNALS:
    void fieldsChanged();

private:
    QString name_;
    QString address_;
    QString mapUrl_;
    QString phone_;
    bool acknowledged_ = false;
};
