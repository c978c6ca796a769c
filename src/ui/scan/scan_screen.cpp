/*
 * Keeps this visit's scan outcomes, newest first. Codes arrive from the reader through the
 * listener's override, held from construction to destruction, or from the page's field, and both
 * ways end in `handle`.
 */
#include "scan/scan_screen.h"

#include "scan/scanner_listener.h"
#include "scanning/wedge_reader.h"
#include "vocabulary/vocabulary.h"

ScanScreen::ScanScreen(QObject *parent) : ScreenBackend(parent)
{
    ScannerListener::setOverride(this, [this](const QString &code) { handle(code); });
}

ScanScreen::~ScanScreen()
{
    ScannerListener::clearOverride(this);
}

void ScanScreen::refresh()
{
    // The results are this visit's own; nothing is read again.
}

bool ScanScreen::takeIfWhole(const QString &text)
{
    const QString code = text.trimmed();
    if (!completeScanCode(code))
        return false;
    handle(code);
    return true;
}

void ScanScreen::handle(const QString &code)
{
    if (!state())
        return;
    const std::optional<ScanOutcome> outcome = interpretScan(*state(), code);
    if (!outcome)
        return;
    QList<RecordListModel::Row> rows = results_.rows();
    // The key counts up and is not reused, so a row keeps its identity while newer ones push it
    // down.
    rows.prepend({nextKey_++, outcome->ok, outcome->message, arabicLine(dateTime(state()->engine().clock()))});
    results_.replace(rows);
    if (outcome->openOrderId)
        Q_EMIT openOrder(int(*outcome->openOrderId));
}
