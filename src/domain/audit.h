#pragma once
// The audit trail: an entry for each sensitive action, written in the action's
// own transaction, each entry's hash taken over the entry and the hash of the
// one before it. The table's triggers refuse a change or a removal; an entry
// changed or removed by other means (the file edited with its key) breaks the
// chain, and checkAuditTrail finds where.

#include "storage/db.h"

#include <QString>

#include <optional>

// What an entry is about (audit_log.subject_kind).
namespace AuditSubject {
inline const QString order = QStringLiteral("order");
inline const QString customer = QStringLiteral("customer");
inline const QString item = QStringLiteral("item");
inline const QString plan = QStringLiteral("plan");
inline const QString setting = QStringLiteral("setting");
inline const QString shift = QStringLiteral("shift");
inline const QString backup = QStringLiteral("backup");
inline const QString pin = QStringLiteral("pin");
} // namespace AuditSubject

// One sensitive action: its code (AuditAction::), what it touched, and the
// values before and after it as the trail shows them.
struct AuditEntry {
    QString action;
    QString subjectKind{};
    std::optional<qint64> subjectId{};
    QString subjectText{}; // the subject as the shop names it ("#57", a customer's name)
    QString before{};
    QString after{};
};

// An entry as the trail's screen lists it.
struct AuditRow {
    qint64 id = 0;
    qint64 at = 0;
    AuditEntry entry;
    bool operator==(const AuditRow &o) const
    {
        return id == o.id && at == o.at && entry.action == o.entry.action && entry.subjectKind == o.entry.subjectKind
               && entry.subjectId == o.entry.subjectId && entry.subjectText == o.entry.subjectText
               && entry.before == o.entry.before && entry.after == o.entry.after;
    }
};

// Which entries the trail's screen lists: one action or all, over [from, to).
struct AuditFilter {
    QString action{}; // "" for every action
    std::optional<qint64> from{};
    std::optional<qint64> to{};
};

// The hash of an entry (64 hex digits): SHA-256 over the previous entry's hash
// and every field of this one, each field length-prefixed so that no two
// different entries give the same bytes.
QString auditHash(const QString &previousHash, qint64 id, qint64 at, const AuditEntry &entry);

// Appends the entry at `at` (epoch ms). Runs inside the caller's transaction,
// so the entry stands or falls with the action it records.
void appendAudit(Db &db, qint64 at, const AuditEntry &entry);

// Where the chain breaks: the first entry whose stored hash is not the one its
// fields and its predecessor give (changed), or the number of the first entry
// missing from the run of numbers (removed; also entries removed at the end).
struct AuditBreak {
    enum class Kind { Changed, Removed };
    Kind kind = Kind::Changed;
    qint64 entryId = 0;
    bool operator==(const AuditBreak &) const = default;
};

// Reads the whole trail in order; nothing when every entry holds. Reads only.
std::optional<AuditBreak> checkAuditTrail(Db &db);

// The Arabic alert of a broken trail.
QString auditBreakText(const AuditBreak &b);
