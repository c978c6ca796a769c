#pragma once
// The home dashboard's content, read afresh on every call: the alert lines, the
// six figure tiles, the subscriptions about to expire and the banners' conditions.
// HomePage calls these inside bindings that touch App.revision. Texts that mix
// Arabic with dates, amounts or numbers come marked by keepWrittenOrder, so the
// screen reads them as written, like the printed invoices.

#include "domain/models.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppState;
class Engine;

// What the alert lines are made from.
struct AlertCounts {
    std::optional<QString> lastFlushError; // code of the last outbox flush
    qint64 queued = 0;
    qint64 failed = 0;
    qint64 staleReady = 0;
};

struct AlertLine {
    QString text;
    QString icon;     // Material icon name
    QString severity; // "error" (red) or "warning" (orange)
    bool operator==(const AlertLine &) const = default;
};

// Ready orders older than this count as stale: three days.
inline constexpr qint64 kStaleReadyMs = 259200000;
// A subscription whose next expiry is less than this ahead is listed: seven days, inclusive.
inline constexpr qint64 kExpiringWithinMs = 604800001;

// The outbox counts and the stale ready orders at `now`, straight from the database.
AlertCounts readAlertCounts(Engine &engine, qint64 now);
// The alert lines in their fixed order, each only when its condition holds.
QList<AlertLine> alertLines(const AlertCounts &counts);
// Customers (with credit, in the given order) whose next expiry is within seven days.
QList<CustomerView> expiringSubscriptions(const QList<CustomerView> &withCredit, qint64 now);

class HomeBoard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *state READ stateObject WRITE setStateObject NOTIFY stateChanged)

public:
    using QObject::QObject;

    QObject *stateObject() const;
    void setStateObject(QObject *state);
    void setState(AppState *state);

    // The laundry name, or "الرئيسية" when it is empty.
    Q_INVOKABLE QString title() const;
    // Each {text, icon, severity}.
    Q_INVOKABLE QVariantList alerts() const;
    // Each {label, value, icon, tone}; tone names a Theme colour.
    Q_INVOKABLE QVariantList tiles() const;
    // Each {name, subtitle}.
    Q_INVOKABLE QVariantList expiring() const;
    // Tax invoicing is switched on but its details are missing.
    Q_INVOKABLE bool taxIncomplete() const;

Q_SIGNALS:
    void stateChanged();

private:
    AppState *state_ = nullptr;
};
