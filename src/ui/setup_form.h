#pragma once
// The first-run setup form: one property per field, and save(), which checks the
// name and then the acknowledgement and writes the settings through the state's
// run(); the root screen moves on by itself on the notification that follows.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppState;

class SetupForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The application state (Lumara.Services/App).
    Q_PROPERTY(QObject *state READ stateObject WRITE setStateObject NOTIFY stateChanged)
    Q_PROPERTY(QString name MEMBER name_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString address MEMBER address_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString mapUrl MEMBER mapUrl_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString phone MEMBER phone_ NOTIFY fieldsChanged)
    Q_PROPERTY(bool acknowledged MEMBER acknowledged_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    using QObject::QObject;

    QObject *stateObject() const;
    void setStateObject(QObject *state);
    void setState(AppState *state);

    QString errorText() const { return errorText_; }

    // True when the settings were written; otherwise errorText says why.
    Q_INVOKABLE bool save();

Q_SIGNALS:
    void stateChanged();
    void fieldsChanged();
    void errorTextChanged();

private:
    void setErrorText(const QString &text);

    AppState *state_ = nullptr;
    QString name_;
    QString address_;
    QString mapUrl_;
    QString phone_;
    bool acknowledged_ = false;
    QString errorText_;
};
