/*
 * Keeps the audit log as a hash chain in the database. appendAudit and checkAuditTrail both go
 * through auditHash, one to write and one to recompute, so they must feed it the same values in
 * the same form. Both also read the table's autoincrement counter, which remembers numbers given
 * to entries that are gone. The check walks the rows by number and stops at the first break.
 */
#include "domain/audit.h"

#include <QCryptographicHash>

namespace {

void field(QCryptographicHash &hash, const QByteArray &bytes)
{
    // The length ends at the colon, so field borders count: ab then c gives 2:ab1:c, while a then
    // bc gives 1:a2:bc. It counts UTF-8 bytes, not characters.
    hash.addData(QByteArray::number(bytes.size()));
    hash.addData(QByteArrayView(":"));
    hash.addData(bytes);
}

void field(QCryptographicHash &hash, const QString &text)
{
    field(hash, text.toUtf8());
}

AuditEntry entryOf(const Row &r)
{
    return AuditEntry{r.text(u"action"),      r.text(u"subject_kind"), r.optInteger(u"subject_id"),
                      r.text(u"subject_text"), r.text(u"before"),       r.text(u"after")};
}

} // namespace

QString auditHash(const QString &previousHash, qint64 id, qint64 at, const AuditEntry &entry)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // This order is part of every stored hash; changing it, or the form of a field, makes existing
    // trails fail the check.
    field(hash, previousHash);
    field(hash, QByteArray::number(id));
    field(hash, QByteArray::number(at));
    field(hash, entry.action);
    field(hash, entry.subjectKind);
    // No subject gives 0: and a subject numbered 0 gives 1:0, so the two hash apart.
    field(hash, entry.subjectId ? QByteArray::number(*entry.subjectId) : QByteArray());
    field(hash, entry.subjectText);
    field(hash, entry.before);
    field(hash, entry.after);
    return QString::fromLatin1(hash.result().toHex());
}

void appendAudit(Db &db, qint64 at, const AuditEntry &entry)
{
    // The number this entry gets is fixed before it is written, so that the hash
    // can cover it: one more than any number ever given (the table counts with
    // autoincrement, so a removed last entry leaves its number used).
    const qint64 id =
        db.scalar(QStringLiteral("select max(coalesce((select seq from sqlite_sequence where name = 'audit_log'), 0), "
                                 "coalesce((select max(id) from audit_log), 0)) + 1"))
            .toLongLong();
    const QString previous =
        db.scalar(QStringLiteral("select hash from audit_log order by id desc limit 1")).toString();
    db.run(QStringLiteral("insert into audit_log (id, at, action, subject_kind, subject_id, subject_text, before, after, "
                          "hash) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {id, at, entry.action, entry.subjectKind, entry.subjectId ? QVariant(*entry.subjectId) : QVariant(),
            entry.subjectText, entry.before, entry.after, auditHash(previous, id, at, entry)});
}

std::optional<AuditBreak> checkAuditTrail(Db &db)
{
    QString previous;
    qint64 expected = 1;
    Statement rows = db.prepare(QStringLiteral("select * from audit_log order by id"));
    while (rows.step()) {
        const Row r = rows.row();
        const qint64 id = r.integer(u"id");
        // With rows 1, 2 and 4, the third row has 4 where 3 is expected, and 3 is reported.
        if (id != expected)
            return AuditBreak{AuditBreak::Kind::Removed, expected};
        if (auditHash(previous, id, r.integer(u"at"), entryOf(r)) != r.text(u"hash"))
            return AuditBreak{AuditBreak::Kind::Changed, id};
        previous = r.text(u"hash");
        ++expected;
    }
    // Entries removed at the end leave their numbers counted as used.
    const qint64 used =
        db.scalar(QStringLiteral("select coalesce((select seq from sqlite_sequence where name = 'audit_log'), 0)"))
            .toLongLong();
    // Five intact entries leave expected at 6 and used at 5. With the fifth removed, expected
    // stops at 5 while used is still 5, and 5 is reported.
    if (used >= expected)
        return AuditBreak{AuditBreak::Kind::Removed, expected};
    return std::nullopt;
}

QString auditBreakText(const AuditBreak &b)
{
    return b.kind == AuditBreak::Kind::Changed
               ? QStringLiteral("سجل العمليات عُدِّل خارج البرنامج: القيد رقم %1 تغيّر").arg(b.entryId)
               : QStringLiteral("سجل العمليات عُدِّل خارج البرنامج: القيد رقم %1 حُذف").arg(b.entryId);
}
