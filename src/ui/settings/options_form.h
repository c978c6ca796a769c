#pragma once
// The settings page's options tab: the payment methods the counter offers, the
// deferred payment, and the service types offered. Nothing is held here: every
// switch is stored at once and the tab shows the stored settings again.

#include "common/record_list_model.h"
#include "common/screen_backend.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The "pay_methods" value once `code` is switched on or off among `enabled`: the
// codes in their fixed order joined with ","; nothing when no method would be left.
std::optional<QString> payMethodsValue(const QStringList &enabled, const QString &code, bool on);
// The "disabled_services" value once `code` is offered or not: the disabled codes
// in their fixed order joined with ("" for none); nothing when every type would be off.
std::optional<QString> disabledServicesValue(const QSet<QString> &disabled, const QString &code, bool offered);

class OptionsForm : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    // Roles code (key), label, shown: the four methods in their fixed order.
    Q_PROPERTY(RecordListModel *methods READ methods CONSTANT)
    // Roles code (key), label, glyph, offered: the six service types in their fixed order.
    Q_PROPERTY(RecordListModel *services READ services CONSTANT)
    Q_PROPERTY(bool deferred READ deferred NOTIFY changed)

public:
    using ScreenBackend::ScreenBackend;

    RecordListModel *methods() { return &methods_; }
    RecordListModel *services() { return &services_; }
    bool deferred() const { return deferred_; }

    // Each stores at once; the last method or service is refused with `failed`.
    Q_INVOKABLE bool setMethod(const QString &code, bool on);
    Q_INVOKABLE bool setDeferred(bool on);
    Q_INVOKABLE bool setService(const QString &code, bool offered);

protected:
    void refresh() override;

private:
    QStringList enabled_;
    QSet<QString> disabled_;
    bool deferred_ = true;
    RecordListModel methods_{{"code", "label", "shown"}, this};
    RecordListModel services_{{"code", "label", "glyph", "offered"}, this};
};
