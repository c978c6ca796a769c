#include "storage/schema.h"

#include "vocabulary/vocabulary.h"

#include "storage/catalogue.h"
#include "storage/db_security.h"

#include <QRegularExpression>

#include <sqlite3.h>

// The current layout (user_version 12). One column per line: the test fixtures
// of older versions are made from this text by dropping the lines that later
// versions added.
const char *const kCreationScript = R"SQL(
create table settings (
  key text primary key,
  value text not null
);
create table categories (
  id integer primary key autoincrement,
  name text not null unique collate nocase,
  sort_order integer not null default 0
);
create table items (
  id integer primary key autoincrement,
  category_id integer references categories(id) on delete set null,
  name text not null unique collate nocase check (length(trim(name)) > 0),
  image_path text,
  active integer not null default 1,
  sort_order integer not null default 0,
  per_meter integer not null default 0,
  created_at integer not null
);
create table item_prices (
  item_id integer not null references items(id) on delete cascade,
  service_type text not null check (service_type in ('wash_iron','express','iron_only','iron_express','wash_only','steam')),
  price integer not null check (price >= 0),
  primary key (item_id, service_type)
);
create table customers (
  id integer primary key autoincrement,
  name text not null check (length(trim(name)) > 0),
  phone text not null unique check (length(phone) = 9 and phone glob '5[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]'),
  whatsapp_opt_in integer not null default 1,
  created_at integer not null,
  name_fold text not null default ''
);
create trigger if not exists customers_fold_insert after insert on customers
begin
  update customers set name_fold = search_fold(new.name) where id = new.id;
end;
create trigger if not exists customers_fold_name after update of name on customers
begin
  update customers set name_fold = search_fold(new.name) where id = new.id;
end;
create table orders (
  id integer primary key autoincrement,
  order_no integer not null unique,
  customer_id integer references customers(id) on delete restrict,
  status text not null default 'in_progress' check (status in ('in_progress','ready','delivered','cancelled')),
  subtotal integer not null check (subtotal >= 0),
  discount integer not null default 0 check (discount >= 0),
  total integer not null check (total >= 0),
  paid_amount integer not null default 0 check (paid_amount >= 0),
  credit_applied integer not null default 0 check (credit_applied >= 0),
  notes text,
  special text,
  scan_token text not null unique,
  invoice_kind text not null default 'plain' check (invoice_kind in ('plain','simplified')),
  vat_rate_bp integer not null default 0,
  vat_amount integer not null default 0,
  net_amount integer not null default 0,
  seller_vat text,
  seller_name text,
  seller_address text,
  uuid text,
  icv integer,
  invoice_hash text,
  prev_hash text,
  zatca_status text,
  created_at integer not null,
  ready_at integer,
  delivered_at integer,
  cancelled_at integer,
  check (discount <= subtotal),
  check (total = subtotal - discount),
  check (paid_amount + credit_applied <= total)
);
create index orders_status on orders(status);
create index orders_customer on orders(customer_id);
create index orders_created on orders(created_at desc);
create table credit_notes (
  id integer primary key autoincrement,
  note_no integer not null unique,
  order_id integer not null references orders(id) on delete restrict,
  amount integer not null check (amount >= 0),
  vat_amount integer not null check (vat_amount >= 0),
  reason text,
  created_at integer not null
);
create table order_lines (
  id integer primary key autoincrement,
  order_id integer not null references orders(id) on delete cascade,
  item_id integer references items(id) on delete set null,
  item_name text not null,
  service_type text not null,
  unit text not null default '',
  qty integer not null check (qty > 0),
  unit_price integer not null check (unit_price >= 0),
  unique (order_id, item_name, service_type)
);
create table order_history (
  id integer primary key autoincrement,
  order_id integer not null references orders(id) on delete cascade,
  from_status text,
  to_status text not null,
  source text not null check (source in ('create','scan','manual','system')),
  changed_at integer not null
);
create table plans (
  id integer primary key autoincrement,
  name text not null,
  pay_amount integer not null check (pay_amount > 0),
  credit_amount integer not null check (credit_amount >= pay_amount),
  validity_days integer not null check (validity_days > 0),
  active integer not null default 1,
  sort_order integer not null default 0
);
create table credit_lots (
  id integer primary key autoincrement,
  customer_id integer not null references customers(id) on delete restrict,
  plan_id integer references plans(id) on delete set null,
  plan_name text not null,
  paid_amount integer not null check (paid_amount >= 0),
  credit_amount integer not null check (credit_amount > 0),
  remaining integer not null check (remaining >= 0),
  purchased_at integer not null,
  expires_at integer not null,
  status text not null default 'active' check (status in ('active','expired','void')),
  check (remaining <= credit_amount)
);
create index lots_customer on credit_lots(customer_id, status, expires_at);
create table credit_ledger (
  id integer primary key autoincrement,
  customer_id integer not null references customers(id) on delete restrict,
  lot_id integer references credit_lots(id) on delete set null,
  order_id integer references orders(id) on delete set null,
  kind text not null check (kind in ('purchase','deduct','refund','expire','adjust')),
  amount integer not null,
  balance_after integer not null,
  note text,
  created_at integer not null
);
create index ledger_customer on credit_ledger(customer_id, created_at desc);
create index ledger_order on credit_ledger(order_id);
create table payments (
  id integer primary key autoincrement,
  customer_id integer references customers(id) on delete restrict,
  kind text not null check (kind in ('order_payment','debt_settlement','subscription_purchase','refund')),
  method text not null default 'cash' check (method in ('cash','card','transfer','other')),
  amount integer not null check (amount > 0),
  lot_id integer references credit_lots(id) on delete set null,
  note text,
  created_at integer not null
);
create index payments_created on payments(created_at desc);
create table payment_allocations (
  payment_id integer not null references payments(id) on delete cascade,
  order_id integer not null references orders(id) on delete restrict,
  amount integer not null check (amount <> 0),
  primary key (payment_id, order_id)
);
create table message_outbox (
  id integer primary key autoincrement,
  order_id integer references orders(id) on delete cascade,
  customer_id integer references customers(id) on delete set null,
  template text not null,
  to_phone text not null,
  params text not null default '{}',
  status text not null default 'queued' check (status in ('queued','sent','delivered','read','failed')),
  server_id text,
  error text,
  attempts integer not null default 0,
  created_at integer not null,
  sent_at integer,
  attachment blob,
  attachment_name text,
  unique (order_id, template)
);
-- The owner's controls (version 12): the audit trail, which only grows (its
-- triggers refuse a change or removal of an entry; each entry's hash covers the
-- one before it, so an entry changed or removed by other means shows), and the
-- cash drawer's shifts, a closed one kept as it was closed. ownerTablesScript()
-- is this part.
create table if not exists audit_log (
  id integer primary key autoincrement,
  at integer not null,
  action text not null,
  subject_kind text not null default '',
  subject_id integer,
  subject_text text not null default '',
  before text not null default '',
  after text not null default '',
  hash text not null
);
create index if not exists audit_at on audit_log(at);
create trigger if not exists audit_log_no_update before update on audit_log
begin
  select raise(abort, 'audit entries are kept as written');
end;
create trigger if not exists audit_log_no_delete before delete on audit_log
begin
  select raise(abort, 'audit entries are kept as written');
end;
create table if not exists shifts (
  id integer primary key autoincrement,
  opened_at integer not null,
  opening_float integer not null check (opening_float >= 0),
  closed_at integer,
  report text
);
create unique index if not exists shifts_one_open on shifts(coalesce(closed_at, 0)) where closed_at is null;
create trigger if not exists shifts_closed_kept_update before update on shifts when old.closed_at is not null
begin
  select raise(abort, 'a closed shift is kept as closed');
end;
create trigger if not exists shifts_closed_kept_delete before delete on shifts
begin
  select raise(abort, 'shifts are kept');
end;
create table if not exists shift_counts (
  shift_id integer not null references shifts(id) on delete restrict,
  method text not null check (method in ('cash','card','transfer','other')),
  expected integer not null,
  counted integer not null check (counted >= 0),
  primary key (shift_id, method)
);
-- E-invoicing (version 13). The unit that signs the shop's tax documents (one
-- row: its key, its certificates and ZATCA's credentials, only ever in this
-- encrypted file) and the chain of signed documents: invoices and credit notes in
-- one counter, each naming the hash of the one before it, the document as
-- signed, its QR and where its report to ZATCA stands. A signed document is
-- never changed or removed; only its report status moves. Last in the script:
-- einvoiceTablesScript() is this part.
create table if not exists einvoice_unit (
  id integer primary key check (id = 1),
  environment text not null check (environment in ('sandbox','simulation','production')),
  unit_serial text not null,
  cr_number text not null default '',
  branch text not null default '',
  industry text not null default '',
  private_key text not null,
  csr text not null,
  compliance_token text,
  compliance_secret text,
  compliance_request_id text,
  checks_passed integer not null default 0,
  production_token text,
  production_secret text,
  certificate text,
  issuer_name text,
  serial_number text,
  public_key blob,
  certificate_signature blob,
  expires_at integer,
  updated_at integer not null
);
create table if not exists einvoice_documents (
  id integer primary key autoincrement,
  icv integer not null unique,
  order_id integer not null references orders(id) on delete restrict,
  credit_note_id integer references credit_notes(id) on delete restrict,
  type_code text not null check (type_code in ('388','381')),
  number text not null,
  uuid text not null unique,
  issued_at integer not null,
  invoice_hash text not null,
  prev_hash text not null,
  xml blob not null,
  qr text not null,
  status text not null default 'not_sent'
    check (status in ('not_sent','reported','reported_warnings','rejected')),
  messages text not null default '',
  attempts integer not null default 0,
  next_attempt_at integer not null default 0,
  reported_at integer
);
create index if not exists einvoice_documents_status on einvoice_documents(status, icv);
create index if not exists einvoice_documents_order on einvoice_documents(order_id);
create trigger if not exists einvoice_documents_kept_delete before delete on einvoice_documents
begin
  select raise(abort, 'signed documents are kept');
end;
create trigger if not exists einvoice_documents_kept_update before update on einvoice_documents
  when new.icv is not old.icv or new.order_id is not old.order_id or new.credit_note_id is not old.credit_note_id
    or new.type_code is not old.type_code or new.number is not old.number or new.uuid is not old.uuid
    or new.issued_at is not old.issued_at or new.invoice_hash is not old.invoice_hash
    or new.prev_hash is not old.prev_hash or new.xml is not old.xml or new.qr is not old.qr
begin
  select raise(abort, 'signed documents are kept as signed');
end;
)SQL";

namespace {

// The credit_notes table as a migration adds it to an older file.
const char *const kCreditNotesIfMissing = R"SQL(
create table if not exists credit_notes (
  id integer primary key autoincrement,
  note_no integer not null unique,
  order_id integer not null references orders(id) on delete restrict,
  amount integer not null check (amount >= 0),
  vat_amount integer not null check (vat_amount >= 0),
  reason text,
  created_at integer not null
)
)SQL";

void addColumnIfMissing(Db &db, const QString &table, const QString &column, const QString &definition)
{
    // Table and column names here are fixed texts of this file, never input.
    if (!db.hasColumn(table, column))
        db.exec("alter table " + table + " add column " + column + " " + definition);
}

void rollbackQuietly(Db &db)
{
    try {
        if (db.inTransaction())
            db.exec(QStringLiteral("rollback"));
    } catch (const DbError &) {
    }
}

} // namespace

void migrateV7(Db &db)
{
    const QString sql = db.scalar(QStringLiteral("select sql from sqlite_master where type = 'table' and name = 'item_prices'"))
                            .toString();
    if (!sql.contains(QLatin1String("iron_express"))) {
        db.exec(QStringLiteral(R"SQL(
create table item_prices_new (
  item_id integer not null references items(id) on delete cascade,
  service_type text not null check (service_type in ('wash_iron','express','iron_only','iron_express','wash_only','steam')),
  price integer not null check (price >= 0),
  primary key (item_id, service_type)
);
insert into item_prices_new select item_id, service_type, price from item_prices;
drop table item_prices;
alter table item_prices_new rename to item_prices;
)SQL"));
    }
    addColumnIfMissing(db, QStringLiteral("items"), QStringLiteral("per_meter"), QStringLiteral("integer not null default 0"));
    addColumnIfMissing(db, QStringLiteral("order_lines"), QStringLiteral("unit"), QStringLiteral("text not null default ''"));
}

void migrateV9(Db &db)
{
    static const std::pair<const char *, const char *> columns[] = {
        {"invoice_kind", "text not null default 'plain'"},
        {"vat_rate_bp", "integer not null default 0"},
        {"vat_amount", "integer not null default 0"},
        {"net_amount", "integer not null default 0"},
        {"seller_vat", "text"},
        {"seller_name", "text"},
        {"uuid", "text"},
        {"icv", "integer"},
        {"invoice_hash", "text"},
        {"prev_hash", "text"},
        {"zatca_status", "text"},
    };
    const QStringList present = db.columnsOf(QStringLiteral("orders"));
    for (const auto &[name, definition] : columns)
        if (!present.contains(QLatin1String(name)))
            db.exec(QStringLiteral("alter table orders add column ") + QLatin1String(name) + QLatin1Char(' ')
                    + QLatin1String(definition));
    db.exec(QString::fromUtf8(kCreditNotesIfMissing));
}

void migrateV10(Db &db)
{
    addColumnIfMissing(db, QStringLiteral("orders"), QStringLiteral("seller_address"), QStringLiteral("text"));
}

void migrateV11(Db &db)
{
    addColumnIfMissing(db, QStringLiteral("customers"), QStringLiteral("name_fold"), QStringLiteral("text not null default ''"));
    // The creation script's triggers on the customers, taken from it so there is one text of them.
    const QRegularExpression triggers(customerTriggersPattern(), QRegularExpression::DotMatchesEverythingOption);
    for (auto m = triggers.globalMatch(QString::fromUtf8(kCreationScript)); m.hasNext();)
        db.exec(m.next().captured(0));
    db.exec(QStringLiteral("update customers set name_fold = search_fold(name)"));
}

QString ownerTablesScript()
{
    const QString script = QString::fromUtf8(kCreationScript);
    const qsizetype from = script.indexOf(QLatin1String("-- The owner's controls (version 12)"));
    return script.mid(from, script.indexOf(QLatin1String("-- E-invoicing (version 13)")) - from);
}

QString einvoiceTablesScript()
{
    const QString script = QString::fromUtf8(kCreationScript);
    return script.mid(script.indexOf(QLatin1String("-- E-invoicing (version 13)")));
}

void migrateV12(Db &db)
{
    db.exec(ownerTablesScript());
}

void addLayoutFunctions(Db &db)
{
    db.addTextFunction("search_fold", &searchFoldUtf8);
}

namespace {

// The first page that fails its authentication, as the engine words it; empty
// when every page reads.
QString pageDamage(Db &db)
{
    const auto rows = db.query(QStringLiteral("pragma cipher_integrity_check"));
    return rows.isEmpty() ? QString() : rows.first().at(0).toString();
}

QString damagedText(const QString &damage)
{
    return QStringLiteral("the shop's database file is damaged: ") + damage;
}

} // namespace

std::optional<QString> wholeFileDamage(const QString &dbPath, const QString &key)
{
    QString damage;
    try {
        Db db = Db::open(dbPath, Db::Mode::ReadOnly);
        DbSecurity::applyKey(db, key);
        db.scalar(QStringLiteral("select count(*) from sqlite_master"));
        damage = pageDamage(db);
    } catch (const DbError &e) {
        damage = QString::fromUtf8(e.what());
    }
    return damage.isEmpty() ? std::nullopt : std::optional<QString>(damagedText(damage));
}

Db openLaundryDatabase(const QString &dbPath, const BeforeUpgrade &onBeforeUpgrade, const QString &key, qint64 now,
                       FileCheck check)
{
    Db db = Db::open(dbPath, Db::Mode::ReadWriteCreate);
    DbSecurity::applyKey(db, key);
    // Proves the key: a wrong key (or a first page damaged beyond reading) fails
    // with the engine's "file is not a database", and the connection closes as
    // `db` goes out of scope. Then every page must pass its authentication check,
    // so a file cut short or overwritten anywhere stops here, before anything is
    // written to it, instead of failing later in the middle of the counter's work
    // (with KeyOnly the caller checks later, but an upgrade never writes unchecked).
    QString damage;
    try {
        db.scalar(QStringLiteral("select count(*) from sqlite_master"));
        const qint64 stored = db.scalar(QStringLiteral("pragma user_version")).toLongLong();
        if (check == FileCheck::Whole || (stored >= 1 && stored < kSchemaVersion))
            damage = pageDamage(db);
    } catch (const DbError &e) {
        if (e.code() == SQLITE_NOTADB)
            throw;
        damage = QString::fromUtf8(e.what());
    }
    if (!damage.isEmpty())
        throw std::runtime_error(damagedText(damage).toStdString());
    db.exec(QStringLiteral("pragma foreign_keys = on"));
    addLayoutFunctions(db);
    // Write-ahead logging: a commit is one append and one sync of the log instead
    // of a rollback journal's several syncs, which keeps counter writes fast.
    // Every commit is still synced (synchronous stays FULL), so a paid order
    // survives a power cut.
    db.exec(QStringLiteral("pragma journal_mode = wal"));
    db.exec(QStringLiteral("pragma synchronous = full"));
    // Every page read from disk is decrypted; a larger cache (64 MB) keeps a busy
    // shop's working set decrypted in memory.
    db.exec(QStringLiteral("pragma cache_size = -65536"));

    const qint64 version = db.scalar(QStringLiteral("pragma user_version")).toLongLong();
    if (version >= 1 && version < kSchemaVersion) {
        if (onBeforeUpgrade)
            onBeforeUpgrade(db, int(version));
        try {
            db.exec(QStringLiteral("begin"));
            if (version < 5) {
                applyPaperCatalogue(db, now);
                linkDefaultItemImages(db);
            }
            if (version < 6) {
                addColumnIfMissing(db, QStringLiteral("message_outbox"), QStringLiteral("attachment"), QStringLiteral("blob"));
                addColumnIfMissing(db, QStringLiteral("message_outbox"), QStringLiteral("attachment_name"), QStringLiteral("text"));
            }
            if (version < 7) {
                migrateV7(db);
                applyPriceList(db, now);
                linkDefaultItemImages(db);
            }
            if (version < 8)
                addColumnIfMissing(db, QStringLiteral("orders"), QStringLiteral("special"), QStringLiteral("text"));
            if (version < 9)
                migrateV9(db);
            if (version < 11)
                migrateV10(db);
            if (version < 12) {
                migrateV11(db);
                migrateV12(db);
            }
            if (version < 13)
                db.exec(einvoiceTablesScript());
            db.exec(QStringLiteral("pragma user_version = %1").arg(kSchemaVersion));
            db.exec(QStringLiteral("commit"));
        } catch (...) {
            rollbackQuietly(db);
            throw;
        }
    } else if (version == 0) {
        try {
            db.exec(QStringLiteral("begin"));
            db.exec(QString::fromUtf8(kCreationScript));
            seedDefaults(db, now);
            linkDefaultItemImages(db);
            db.exec(QStringLiteral("pragma user_version = %1").arg(kSchemaVersion));
            db.exec(QStringLiteral("commit"));
        } catch (...) {
            rollbackQuietly(db);
            throw;
        }
    }
    // A newer program's file keeps the layout that program gave it.
    if (version <= kSchemaVersion)
        ensureIndexes(db);
    return db;
}

void ensureIndexes(Db &db)
{
    // Indexes added after the layout was fixed; "if not exists" makes them safe on
    // every open: they add no table or column, and queries name orders_owing, so
    // it must always be there.
    db.exec(QStringLiteral(
        // The next invoice counter (max icv of simplified invoices) without a table scan.
        "create index if not exists orders_kind_icv on orders(invoice_kind, icv);"
        // Lots due for expiry, looked up before every purchase and every use of credit.
        "create index if not exists lots_status_expiry on credit_lots(status, expires_at);"
        // A customer's orders of one status with their amounts: the debt figure of
        // each customer row is read from this index alone, without visiting orders.
        "create index if not exists orders_customer_due on orders(customer_id, status, total, paid_amount, credit_applied);"
        // An order's history, read with every order detail.
        "create index if not exists order_history_order on order_history(order_id);"
        // Delivered orders with a balance due, a small set: the debtors list and
        // the shop's total debt read only this index.
        "create index if not exists orders_owing on orders(customer_id, status, total, paid_amount, credit_applied) "
        "where status = 'delivered' and total > paid_amount + credit_applied;"
        // The home page's alert counts, each from its index alone: messages by
        // status (failed, queued), the failed ones of each cancelled order, and
        // ready orders by the time they became ready. Without them a freshly
        // started program read the whole outbox and every ready order from disk
        // before it could show the home page. (outbox_status, on the status alone,
        // is the first column of outbox_status_order, which takes its place.)
        "create index if not exists outbox_status_order on message_outbox(status, order_id);"
        "drop index if exists outbox_status;"
        "create index if not exists orders_status_ready on orders(status, ready_at);"
        // The customers page reads every customer in name order a part at a time,
        // and a search tests every folded name in that order from this index alone
        // (customers_name, on the name and id only, is its prefix).
        "create index if not exists customers_name_fold on customers(name, id, name_fold);"
        "drop index if exists customers_name;"
        // A period's figures (the cash drawer's reports) read each of these by a
        // time range: orders delivered and cancelled in it, and credit used in it.
        "create index if not exists orders_cancelled_at on orders(cancelled_at) where cancelled_at is not null;"
        "create index if not exists ledger_created on credit_ledger(created_at);"
        // The owner's reports: each customer's orders by time (first and last
        // visits), and a period's orders, payments and the payments of its orders
        // read from indexes alone (a year of a busy shop is a hundred thousand
        // orders: visiting each row for its amount cost four times the index's
        // own scan). The lines are read through their (order, item, service)
        // key: an index holding their amounts too saved 39 ms on a year of the
        // 100 000-order shop for 10 MB (8 %) more file, not worth it.
        "create index if not exists orders_customer_created on orders(customer_id, created_at);"
        "create index if not exists orders_created_figures "
        "on orders(created_at, status, total, customer_id, invoice_kind, net_amount, vat_amount);"
        "create index if not exists payments_created_figures on payments(created_at, method, kind, amount);"
        "create index if not exists payment_allocations_amounts on payment_allocations(order_id, payment_id, amount);"
        "create index if not exists orders_delivered_figures on orders(delivered_at, total, credit_applied) "
        "where delivered_at is not null;"
        "drop index if exists orders_delivered_at;"
        "drop index if exists payment_allocations_order;"
        // Tried for the reports and left out (the comment above): gone from the
        // files a development build gave it.
        "drop index if exists order_lines_amounts;"));
}
