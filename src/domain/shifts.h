#pragma once
// The cash drawer's shifts: opened with a float, reported during the day (the X
// report) and closed with the counted money of each payment method (the Z
// report, stored as it was printed and never changed after).

#include "domain/period_figures.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One payment method in the drawer: what the books say should be there, and at
// a closing what was counted.
struct DrawerLine {
    QString method;
    qint64 expected = 0;
    std::optional<qint64> counted{};
    qint64 difference() const { return counted ? *counted - expected : 0; }
    bool operator==(const DrawerLine &) const = default;
};

struct ShiftReport {
    qint64 shiftNo = 0;
    qint64 openedAt = 0;
    std::optional<qint64> closedAt{}; // absent: the X report of the open shift
    qint64 openingFloat = 0;
    QString shopName{};
    PeriodFigures figures{};
    // One line per method of figures.methods, in that order. Cash expects the
    // float plus the cash taken less the cash paid back; every other method what
    // it took less what it paid back.
    QList<DrawerLine> drawer{};

    qint64 expectedCash() const;
    // The sum of the differences; 0 while open.
    qint64 difference() const;
    bool operator==(const ShiftReport &) const = default;
};

// The report of a shift from its figures: the drawer's expected amounts worked out.
ShiftReport makeShiftReport(qint64 shiftNo, qint64 openedAt, std::optional<qint64> closedAt, qint64 openingFloat,
                            const QString &shopName, const PeriodFigures &figures);

// A closed shift's report as stored with it, and back; nothing for a text that
// is not one.
QByteArray shiftReportJson(const ShiftReport &report);
std::optional<ShiftReport> shiftReportFromJson(const QByteArray &json);

// A shift as the list of closings shows it.
struct ShiftSummary {
    qint64 shiftNo = 0;
    qint64 openedAt = 0;
    std::optional<qint64> closedAt{};
    qint64 openingFloat = 0;
    qint64 takings = 0;    // closed shifts: what the Z report took in
    qint64 difference = 0; // closed shifts: counted less expected, over every method
    bool operator==(const ShiftSummary &) const = default;
};

// A shift open for longer than this is called out on the home page.
inline constexpr qint64 kLongShiftMs = 86400000;
