#pragma once
// The shared vocabulary: money texts and parsing, date texts, error messages and
// the codes with their Arabic labels, in the order screens list them.

#include <QList>
#include <QString>

#include <optional>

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

// Local time texts "yyyy-MM-dd HH:mm" and "yyyy-MM-dd".
QString dateTime(qint64 ms);
QString dateOnly(qint64 ms);

// The text with an invisible left-to-right mark before each "#57", "-5" and
// "2027-02-16", so they read as written inside right-to-left Arabic lines, on
// screen and on paper alike. Other text, and a text already marked, is unchanged.
QString keepWrittenOrder(const QString &text);

// The Arabic message of a business error code.
QString errorMessage(const QString &code);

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

// The label of `code` in `table`, or the code itself when it is not listed.
QString labelOf(const LabelTable &table, const QString &code);
bool hasCode(const LabelTable &table, const QString &code);
