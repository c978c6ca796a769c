#include "support/fixtures.h"

#include "storage/schema.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace fixtures {

namespace {

void dropLine(QString &script, const QString &line)
{
    const QString full = QStringLiteral("  ") + line + QLatin1Char('\n');
    if (!script.contains(full))
        qFatal("fixture: line not found in the creation script: %s", qPrintable(line));
    script.remove(full);
}

} // namespace

QString schemaOfVersion(int version)
{
    QString s = QString::fromUtf8(kCreationScript);
    if (version < 13) {
        const QString einvoice = einvoiceTablesScript();
        if (!s.contains(einvoice))
            qFatal("fixture: the e-invoicing tables not found");
        s.remove(einvoice);
    }
    if (version < 12) {
        const QString owner = ownerTablesScript();
        if (!s.contains(owner))
            qFatal("fixture: the owner's tables not found");
        s.remove(owner);
    }
    if (version < 11) {
        const QString folded = QStringLiteral("  created_at integer not null,\n  name_fold text not null default ''\n");
        if (!s.contains(folded))
            qFatal("fixture: the customers' name_fold not found");
        s.replace(folded, QStringLiteral("  created_at integer not null\n"));
        const QRegularExpression triggers(customerTriggersPattern(), QRegularExpression::DotMatchesEverythingOption);
        if (s.count(triggers) != 2)
            qFatal("fixture: the customers' triggers not found");
        s.remove(triggers);
    }
    if (version < 10)
        dropLine(s, QStringLiteral("seller_address text,"));
    if (version < 9) {
        for (const char *line : {"invoice_kind text not null default 'plain' check (invoice_kind in ('plain','simplified')),",
                                 "vat_rate_bp integer not null default 0,", "vat_amount integer not null default 0,",
                                 "net_amount integer not null default 0,", "seller_vat text,", "seller_name text,",
                                 "uuid text,", "icv integer,", "invoice_hash text,", "prev_hash text,",
                                 "zatca_status text,"})
            dropLine(s, QString::fromUtf8(line));
        const QRegularExpression creditNotes(QStringLiteral("create table credit_notes \\(.*?\\n\\);\\n"),
                                             QRegularExpression::DotMatchesEverythingOption);
        if (!s.contains(creditNotes))
            qFatal("fixture: credit_notes not found");
        s.remove(creditNotes);
    }
    if (version < 8)
        dropLine(s, QStringLiteral("special text,"));
    if (version < 7) {
        dropLine(s, QStringLiteral("per_meter integer not null default 0,"));
        dropLine(s, QStringLiteral("unit text not null default '',"));
        s.replace(QStringLiteral("('wash_iron','express','iron_only','iron_express','wash_only','steam')"),
                  QStringLiteral("('wash_iron','express','iron_only','wash_only','steam')"));
    }
    if (version < 6) {
        dropLine(s, QStringLiteral("attachment blob,"));
        dropLine(s, QStringLiteral("attachment_name text,"));
    }
    return s;
}

void createPlainDatabase(const QString &path, int version, bool withRows)
{
    Db db = Db::open(path);
    addLayoutFunctions(db);
    db.exec(QStringLiteral("begin"));
    db.exec(schemaOfVersion(version));
    db.exec(QStringLiteral("pragma user_version = %1").arg(version));
    if (withRows) {
        const qint64 t0 = 1700000000000;
        db.run(QStringLiteral("insert into categories (name, sort_order) values ('ثياب', 1), ('جلديات', 2), ('عروض', 3)"));
        // A default item, an item of the old catalogue only, and one of the shop's own.
        db.run(QStringLiteral("insert into items (category_id, name, sort_order, created_at) values "
                              "(1, 'ثوب', 1, ?1), (1, 'ثوب صوف', 2, ?1), (2, 'سترة جلد', 3, ?1)"),
               {t0});
        db.run(QStringLiteral("insert into item_prices (item_id, service_type, price) values "
                              "(1, 'wash_iron', 700), (2, 'wash_iron', 1000), (2, 'express', 1500), "
                              "(3, 'wash_iron', 3500), (3, 'steam', 2000)"));
        for (int c = 0; c < 3; ++c)
            db.run(QStringLiteral("insert into customers (name, phone, created_at) values (?, ?, ?)"),
                   {QStringLiteral("عميل %1").arg(c + 1), QStringLiteral("5000000%1%1").arg(c), t0});
        for (int o = 1; o <= 10; ++o) {
            const bool delivered = o <= 6;
            db.run(QStringLiteral("insert into orders (order_no, customer_id, status, subtotal, discount, total, "
                                  "paid_amount, scan_token, created_at) values (?, ?, ?, 2000, 0, 2000, ?, ?, ?)"),
                   {o, 1 + o % 3, delivered ? QStringLiteral("delivered") : QStringLiteral("in_progress"),
                    delivered ? 2000 : 0, QString::number(1000000000LL + o), t0 + o});
            const qint64 orderId = db.lastInsertId();
            db.run(QStringLiteral("insert into order_lines (order_id, item_id, item_name, service_type, qty, unit_price) "
                                  "values (?, 2, 'ثوب صوف', 'wash_iron', 2, 1000)"),
                   {orderId});
            db.run(QStringLiteral("insert into order_history (order_id, to_status, source, changed_at) "
                                  "values (?, 'in_progress', 'create', ?)"),
                   {orderId, t0 + o});
        }
        db.run(QStringLiteral("insert into settings (key, value) values ('laundry_name', 'مغسلة الاختبار')"));
    }
    db.exec(QStringLiteral("commit"));
}

QString checkedInV4()
{
    return QStringLiteral(LAUNDRY_FIXTURE_DIR "/laundry-v4.db");
}

} // namespace fixtures
