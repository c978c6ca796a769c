#pragma once
// A list of value records shown by a screen: named roles, each row its values in
// role order, the first role being the row's key (an id, a code, a label).
// replace() lays the new rows over the shown ones by key and reports only what
// really changed (rows removed, moved, inserted, roles changed), so the delegate
// of a row that stayed the same is kept as it is, scroll position and all.

#include "vocabulary/vocabulary.h"

#include <QAbstractListModel>
#include <QByteArrayList>
#include <QVariantList>

#include <functional>
#include <QtQml/qqmlregistration.h>

class RecordListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using Row = QVariantList;
    // Texts made from a row's stored values when a delegate asks for them.
    using Derive = std::function<QVariant(const Row &row, int derivedRole)>;

    explicit RecordListModel(QByteArrayList roles, QObject *parent = nullptr);
    // With roles that are not stored but made by `derive` from the stored ones on
    // each read: a long list (every customer) then costs its raw values only, and
    // only the rows in view are ever formatted. A change of a stored value reports
    // the derived roles changed too.
    RecordListModel(QByteArrayList roles, QByteArrayList derivedRoles, Derive derive, QObject *parent = nullptr);

    int count() const { return int(rows_.size()); }
    const QList<Row> &rows() const { return rows_; }
    // Rows with the same key as a shown one take its place (and its delegate).
    void replace(const QList<Row> &rows);
    // The same for the shown rows [from, to) alone, the others left as they are;
    // gives the end of the new rows (from + rows.size()). A long list read in
    // parts replaces it part by part.
    int replaceRange(int from, int to, const QList<Row> &rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    void removeRun(int first, int last);

    QByteArrayList roles_;
    QByteArrayList derivedRoles_;
    Derive derive_;
    QList<Row> rows_;
};

// The rows of a choice among a label table (roles code, label, selected): the
// chips of the payment methods, say.
QList<RecordListModel::Row> choiceRows(const LabelTable &table, const QString &chosen);
