#pragma once
// The shared vocabulary: money texts and parsing, date texts, error messages and
// the codes with their Arabic labels, in the order screens list them.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>

// Halalas as a riyal text: "12", "12.50", "-0.05", followed by " ر.س" when
// `symbol` is set. Western digits, no thousands separators.
QString money(qint64 amount, bool symbol = true);

// A typed amount in halalas, or nothing when the text is not a non-negative
// number. Arabic-Indic digits, "٫" and "," (as decimal separators) are accepted.
std::optional<qint64> parseMoney(const QString &text);

// The ASCII digit for an Arabic-Indic digit (٠ to ٩), and with `extended` also for
// an Extended Arabic-Indic one (۰ to ۹); any other character comes back unchanged.
QChar westernDigit(QChar c, bool extended = false);
inline bool isAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// The form in which a search compares names: the usual variants of Arabic
// spelling made one, so "احمد" finds "أحمد" and "فاطمه" finds "فاطمة". Alef with
// hamza or madda (أ إ آ ٱ) becomes bare alef, taa marbuta becomes haa, alef
// maqsura becomes yaa, and tatweel and the short vowels and other marks above or
// below a letter are dropped. Anything else (digits, Latin, spaces) is unchanged.
// Both the stored name and the typed text go through it.
QString searchFold(QStringView text);
// The same on UTF-8 text, as SQLite stores it (the search_fold SQL function):
// false when the text has nothing to fold, else the folded text in `out`.
bool searchFoldUtf8(std::string_view text, std::string &out);

// Local time texts "yyyy-MM-dd HH:mm" and "yyyy-MM-dd".
QString dateTime(qint64 ms);
QString dateOnly(qint64 ms);

// The text with an invisible left-to-right mark before each "#57", "-5" and
// "2027-02-16", so they read as written inside right-to-left Arabic lines, on
// screen and on paper alike. Other text, and a text already marked, is unchanged.
QString keepWrittenOrder(const QString &text);
// keepWrittenOrder for a line of Arabic that may start with a date or number: a
// right-to-left mark leads it, so the line still reads from the right (the mark
// before a leading date would otherwise turn the whole line left to right).
QString arabicLine(const QString &text);

// The codes of business errors (DomainError). Each one has its own Arabic message
// in errorMessage, except not_found, which `Engine::one` raises for a record the
// caller did not expect to miss and which reads as the generic text.
namespace ErrorCode {
inline const QString invalidSpecial = QStringLiteral("invalid_special");
inline const QString alreadySent = QStringLiteral("already_sent");
// The invoice's row is with the relay or may be (sent, or its sending unanswered).
inline const QString alreadySending = QStringLiteral("already_sending");
inline const QString emptyOrder = QStringLiteral("empty_order");
inline const QString invalidQuantity = QStringLiteral("invalid_quantity");
inline const QString invalidLine = QStringLiteral("invalid_line");
inline const QString invalidDiscount = QStringLiteral("invalid_discount");
inline const QString customerRequired = QStringLiteral("customer_required");
inline const QString customerNotFound = QStringLiteral("customer_not_found");
inline const QString orderNotFound = QStringLiteral("order_not_found");
inline const QString invalidStatus = QStringLiteral("invalid_status");
inline const QString notReady = QStringLiteral("not_ready");
inline const QString orderCancelled = QStringLiteral("order_cancelled");
inline const QString invalidAmount = QStringLiteral("invalid_amount");
inline const QString overBalance = QStringLiteral("over_balance");
inline const QString overDebt = QStringLiteral("over_debt");
inline const QString insufficientCredit = QStringLiteral("insufficient_credit");
inline const QString customerRequiredForDebt = QStringLiteral("customer_required_for_debt");
inline const QString planNotFound = QStringLiteral("plan_not_found");
inline const QString invalidPlan = QStringLiteral("invalid_plan");
inline const QString invalidName = QStringLiteral("invalid_name");
inline const QString invalidPhone = QStringLiteral("invalid_phone");
inline const QString duplicatePhone = QStringLiteral("duplicate_phone");
inline const QString duplicateName = QStringLiteral("duplicate_name");
inline const QString customerHasHistory = QStringLiteral("customer_has_history");
inline const QString notFound = QStringLiteral("not_found");
// The cash drawer (shifts).
inline const QString shiftOpen = QStringLiteral("shift_open");
inline const QString noOpenShift = QStringLiteral("no_open_shift");
inline const QString countMissing = QStringLiteral("count_missing");
// The owner's PIN.
inline const QString pinRequired = QStringLiteral("pin_required");
inline const QString pinWrong = QStringLiteral("pin_wrong");
inline const QString pinLocked = QStringLiteral("pin_locked");
inline const QString invalidPin = QStringLiteral("invalid_pin");
inline const QString pinNotSet = QStringLiteral("pin_not_set");
} // namespace ErrorCode

// Every code of ErrorCode, in the order above. A new code goes here too, so the
// vocabulary test sees whether it has a message.
const QStringList &errorCodes();

// The Arabic message of a business error code.
QString errorMessage(const QString &code);

// Order statuses (orders.status); labels in orderStatusLabels.
namespace OrderStatus {
inline const QString inProgress = QStringLiteral("in_progress");
inline const QString ready = QStringLiteral("ready");
inline const QString delivered = QStringLiteral("delivered");
inline const QString cancelled = QStringLiteral("cancelled");
} // namespace OrderStatus

// Payment method codes (labels in paymentMethodLabels); cash is the default.
namespace PayMethod {
inline const QString cash = QStringLiteral("cash");
} // namespace PayMethod

// Service type codes (labels in serviceTypeLabels); wash and iron is the default.
namespace ServiceType {
inline const QString washIron = QStringLiteral("wash_iron");
} // namespace ServiceType

// The setting "paper": A4 pages, or the 80 mm roll for anything else.
namespace Paper {
inline const QString a4 = QStringLiteral("a4");
inline const QString roll = QStringLiteral("80");
} // namespace Paper

// What caused a status change (order_history.source); labels in historySourceLabels.
namespace HistorySource {
inline const QString create = QStringLiteral("create");
inline const QString scan = QStringLiteral("scan");
inline const QString manual = QStringLiteral("manual");
inline const QString system = QStringLiteral("system");
} // namespace HistorySource

struct CodeLabel {
    QString code;
    QString label;
    QString icon; // Material icon name; set for service types only
};
using LabelTable = QList<CodeLabel>;

const LabelTable &serviceTypeLabels();
const LabelTable &payMethodLabels();
const LabelTable &orderStatusLabels();
const LabelTable &ledgerKindLabels();
const LabelTable &historySourceLabels();
// The sensitive actions the audit trail records (audit_log.action), in the
// order the trail's filter lists them.
const LabelTable &auditActionLabels();
// An order as the audit trail names it: "#57".
QString orderSubject(qint64 orderNo);
// A discount as a share of the subtotal, "12.5%" (one decimal at most, rounded
// half up; "0%" for an empty subtotal).
QString discountPercentText(qint64 discount, qint64 subtotal);

// Codes of the audit trail's actions; labels in auditActionLabels.
namespace AuditAction {
inline const QString orderCancelled = QStringLiteral("order_cancelled");
inline const QString readyUndone = QStringLiteral("ready_undone");
inline const QString deliveredWithDebt = QStringLiteral("delivered_with_debt");
inline const QString discount = QStringLiteral("discount");
inline const QString itemChanged = QStringLiteral("item_changed");
inline const QString itemStopped = QStringLiteral("item_stopped");
inline const QString planChanged = QStringLiteral("plan_changed");
inline const QString servicesChanged = QStringLiteral("services_changed");
inline const QString payMethodsChanged = QStringLiteral("pay_methods_changed");
inline const QString deferredChanged = QStringLiteral("deferred_changed");
inline const QString taxSettings = QStringLiteral("tax_settings");
inline const QString customerDeleted = QStringLiteral("customer_deleted");
inline const QString backupSetup = QStringLiteral("backup_setup");
inline const QString backupRestored = QStringLiteral("backup_restored");
inline const QString shiftOpened = QStringLiteral("shift_opened");
inline const QString shiftClosed = QStringLiteral("shift_closed");
inline const QString pinChanged = QStringLiteral("pin_changed");
} // namespace AuditAction

// The code when the table holds it, otherwise the table's first code (the code
// unchanged when the table is empty).
QString codeOrFirst(const LabelTable &table, const QString &code);
// The label of `code` in `table`, or the code itself when it is not listed.
QString labelOf(const LabelTable &table, const QString &code);
// The icon of `code` in `table`, or "" when it has none or is not listed.
QString iconOf(const LabelTable &table, const QString &code);
bool hasCode(const LabelTable &table, const QString &code);
