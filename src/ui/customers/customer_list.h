#pragma once
// The customers found by a search, shared by the customers page, the picker and
// the new order screen's selector: every change of `query` reads again (name
// part, phone digits or the exact customer number, by name). Each row carries the
// texts the lists show; record() hands the chosen customer back as its map.

#include "customers/customer_records.h"
#include "domain/models.h"
#include "common/record_list_model.h"
#include "common/screen_backend.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <utility>
#include <QtQml/qqmlregistration.h>

// The list rows as stored: customerId (key), name, phone, credit, debt; the texts
// the rows show (initial, subtitle, creditText, debtText, in that order) are made
// by customerRowText for the rows in view only, so the whole list of 20 000
// customers costs its raw values.
QList<RecordListModel::Row> customerRows(const QList<CustomerView> &customers);
QVariant customerRowText(const RecordListModel::Row &row, int derived);

class CustomerList : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // At most this many rows; 0 for all.
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY queryChanged)
    // Nothing is read or shown while the trimmed query is empty (the selector).
    Q_PROPERTY(bool needsQuery READ needsQuery WRITE setNeedsQuery NOTIFY queryChanged)
    // Roles customerId, name, phone, credit, debt, and the texts initial, subtitle,
    // creditText, debtText; keyed by customer.
    Q_PROPERTY(RecordListModel *rows READ rows CONSTANT)
    // What an empty list says: no customers, or none matching the search.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY queryChanged)
    // The selector's chosen customer (a record, or null) and its subtitle.
    Q_PROPERTY(QVariant chosen READ chosen WRITE setChosen NOTIFY chosenChanged)
    Q_PROPERTY(QString chosenSubtitle READ chosenSubtitle NOTIFY chosenChanged)

public:
    using ScreenBackend::ScreenBackend;

    QString query() const { return query_; }
    QString emptyText() const
    {
        return query_.trimmed().isEmpty() ? QStringLiteral("لا يوجد عملاء") : QStringLiteral("لا يوجد عملاء مطابقون");
    }
    void setQuery(const QString &query);
    int limit() const { return limit_; }
    void setLimit(int limit);
    bool needsQuery() const { return needsQuery_; }
    void setNeedsQuery(bool needsQuery);
    RecordListModel *rows() { return &rows_; }
    QVariant chosen() const { return chosen_; }
    void setChosen(const QVariant &chosen);
    QString chosenSubtitle() const { return ::chosenSubtitle(chosen_.toMap()); }

    // The shown customer's record as last read; an empty map when not shown.
    Q_INVOKABLE QVariantMap record(int customerId) const;
    Q_INVOKABLE QVariantMap walkIn() const { return walkInRecord(); }

    // The whole list (no query, no limit) is read a part at a time: the first
    // screenful at once, then a part per turn of the event loop, each laid over
    // the rows shown for the same customers.
    static constexpr int kFirstPart = 60;
    static constexpr int kPart = 300;

protected:
    void refresh() override;

Q_SIGNALS:
    void queryChanged();
    void chosenChanged();

private:
    void readPart(int size);

    QVariant chosen_;
    QString query_;
    int limit_ = 0;
    bool needsQuery_ = false;
    QList<CustomerView> shown_; // as read, for record()
    // The whole list's read under way: its number (a newer read ends an older
    // one), the parts read so far, where the next starts and the model row after
    // the parts laid so far.
    quint64 reading_ = 0;
    QList<CustomerView> readSoFar_;
    std::optional<std::pair<QString, qint64>> after_;
    int cursor_ = 0;
    RecordListModel rows_{{"customerId", "name", "phone", "credit", "debt"},
                          {"initial", "subtitle", "creditText", "debtText"},
                          customerRowText,
                          this};
};
