#pragma once
// Special service options of an order: at most one option per group (starch,
// bluing, finish, shemagh), printed on invoices in the fixed group order.

#include <QList>
#include <QString>
#include <QStringList>

struct SpecialChoice {
    QString group;
    QString option;
    bool operator==(const SpecialChoice &) const = default;
};
// Stored in the order the options were picked; read back in key order.
// Screens and invoices always list them in the fixed group order.
using SpecialOptions = QList<SpecialChoice>;

struct SpecialOption {
    QString code;
    QString label;
};
struct SpecialGroup {
    QString code;
    QString label;
    QList<SpecialOption> options;
};
// The groups and their options in display order.
const QList<SpecialGroup> &specialGroups();

// Every entry names a known group and an option of that group, once per group.
bool validSpecial(const SpecialOptions &special);
// Printable texts, one per valid entry, in group order.
QStringList specialLines(const SpecialOptions &special);
// The lines joined as screens and invoices show them.
QString specialText(const SpecialOptions &special);

// The stored form: a compact JSON object in picking order, or a null QString for none.
QString specialToJson(const SpecialOptions &special);
// Tolerant reading: null, empty, malformed or non-object text gives no options.
SpecialOptions specialFromJson(const QString &text);
