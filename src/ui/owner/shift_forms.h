#pragma once
// The cash drawer's two dialogs: opening with the float, and closing with the
// money counted for each payment method of the drawer.

#include "common/form_backend.h"
#include "common/record_list_model.h"
#include "domain/shifts.h"

#include <QMap>
#include <QString>
#include <QtQml/qqmlregistration.h>

class OpenShiftForm : public FormBackend {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString amount MEMBER amount_ NOTIFY fieldsChanged)

public:
    using FormBackend::FormBackend;

    // An empty amount, the form open for one submission.
    Q_INVOKABLE void begin();
    // Opens the shift; sends `opened` with the snack's text.
    Q_INVOKABLE bool save();

Q_SIGNALS:
    void fieldsChanged();
    void opened(const QString &message);

private:
    QString amount_;
};

class CloseShiftForm : public FormBackend {
    Q_OBJECT
    QML_ELEMENT
    // Roles method, methodLabel; one per method of the drawer, in its order.
    Q_PROPERTY(RecordListModel *methods READ methods CONSTANT)
    Q_PROPERTY(int shiftNo READ shiftNo NOTIFY fieldsChanged)

public:
    using FormBackend::FormBackend;

    RecordListModel *methods() { return &methods_; }
    int shiftNo() const { return int(shiftNo_); }

    // Reads the open shift's drawer; false when none is open.
    Q_INVOKABLE bool begin();
    // The text typed for a method's count.
    Q_INVOKABLE void setCount(const QString &method, const QString &text);
    // What the PIN dialog asks before closing with these counts: "" when they
    // match the books (or no PIN is set), else the reason. Unreadable counts ask
    // nothing: save() refuses them.
    Q_INVOKABLE QString ownerReasonForClose();
    // Closes the shift, stores its Z report and sends `closed` with its number.
    Q_INVOKABLE bool save();

Q_SIGNALS:
    void fieldsChanged();
    void closed(int shiftNo);

private:
    // The counts as amounts, or the first method whose text does not read.
    std::optional<QMap<QString, qint64>> counts(QString *unread = nullptr) const;

    qint64 shiftNo_ = 0;
    QList<DrawerLine> drawer_;
    QMap<QString, QString> typed_;
    RecordListModel methods_{{"method", "methodLabel"}, this};
};
