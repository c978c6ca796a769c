/*
 * Collects scan outcomes at the top of a list that lasts as long as this object. It claims the
 * listener's single override slot when created, so an owner created later replaces it, and typed
 * codes join the scanned ones in `handle`.
 */
#include "scan_results.h"

#include "scanner_listener.h"
#include "scanning/wedge_reader.h"
#include "vocabulary/vocabulary.h"

ScanResults::ScanResults(QObject *parent) : ScreenBackend(parent)
{
    ScannerListener::setOverride(this, [this](const QString &code) { handle(code); });
}

ScanResults::~ScanResults()
{
    ScannerListener::clearOverride(this);
}

void ScanResults::refresh()
{
    // The results are this visit's own; nothing is read again.
}

bool ScanResults::takeIfWhole(const QString &text)
{
    const QString code = text.trimmed();
    if (!completeScanCode(code))
        return false;
    handle(code);
    return true;
}

void ScanResults::handle(const QString &code)
{
    if (!state())
        return;
    const std::optional<ScanOutcome> outcome = interpretScan(*state(), code);
    if (!outcome)
        return;
    QList<RecordListModel::Row> rows = results_.rows();
    rows.prepend({nextKey_++, outcome->ok, outcome->message, arabicLine(dateTime(state()->engine().clock()))});
    results_.replace(rows);
    // The outcome is already in the list when the order is asked for.
    if (outcome->openOrderId)
        Q_EMIT openOrder(int(*outcome->openOrderId));
}
