#pragma once
// The plan editor dialog's form: a new plan or changes to one, a refusal kept in
// errorText with the dialog open on its input.

#include "domain/models.h"
#include "common/record_list_model.h"
#include "common/form_backend.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

// A plan's validity typed as a whole number (Arabic-Indic digits too), or nothing.
std::optional<int> parseDays(const QString &text);

class PlanEditorForm : public FormBackend {
    Q_OBJECT
    QML_ELEMENT
    // 0 for a new plan.
    Q_PROPERTY(int planId READ planId NOTIFY fieldsChanged)
    // "باقة جديدة" or "تعديل الباقة".
    Q_PROPERTY(QString title READ title NOTIFY fieldsChanged)
    Q_PROPERTY(QString name MEMBER name_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString pay MEMBER pay_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString credit MEMBER credit_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString days MEMBER days_ NOTIFY fieldsChanged)
    Q_PROPERTY(bool active MEMBER active_ NOTIFY fieldsChanged)

public:
    using FormBackend::FormBackend;

    int planId() const { return int(planId_); }
    QString title() const;

    // From `existing` (a plan record, planRecord), or empty with 90 days and
    // active for a new plan.
    Q_INVOKABLE void begin(const QVariant &existing);
    // Saves the plan; true and `saved` on success.
    Q_INVOKABLE bool save();

Q_SIGNALS:
    void fieldsChanged();
    void saved();

private:
    qint64 planId_ = 0;
    QString name_;
    QString pay_;
    QString credit_;
    QString days_;
    bool active_ = true;
};
