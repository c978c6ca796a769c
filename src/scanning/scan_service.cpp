/*
 * Turns scanned or typed text into an outcome for the clerk, or into nothing when there is nothing
 * to report. A tax QR is first resolved to its order's scan token and fed back through process.
 * Short numbers open an order directly, and everything else goes to the engine as a barcode, where
 * a scan may change the order. lastCode_ and lastTime_ persist between calls to swallow quick
 * repeats of a barcode.
 */
#include "scanning/scan_service.h"

#include "domain/engine.h"
#include "domain/repository.h"
#include "vocabulary/vocabulary.h"
#include "tax/zatca_qr.h"

namespace {

// Accepts ASCII digits only, where QChar::isDigit would also take Arabic-Indic ones. Empty text is
// not a number.
bool asciiDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

ScanOutcome failure(const QString &message, std::optional<qint64> open = std::nullopt)
{
    return ScanOutcome{false, message, open};
}

ScanOutcome success(const QString &message, std::optional<qint64> open = std::nullopt)
{
    return ScanOutcome{true, message, open};
}

} // namespace

ScanService::ScanService(Engine &engine, Repository &repo, MonotonicClock clock, std::function<void()> afterScan)
    : engine_(engine), repo_(repo), afterScan_(std::move(afterScan)), clock_(std::move(clock))
{
}

QString ScanService::normalize(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The prefix is four characters long. What follows is only trimmed, so hyphens inside a
    // prefixed code survive.
    if (trimmed.startsWith(QLatin1String("TK1:")))
        return trimmed.mid(4).trimmed();
    QString joined;
    for (const QChar c : trimmed)
        if (!c.isSpace() && c != QLatin1Char('-'))
            joined += c;
    // Readers and clerks split long numbers with spaces or hyphens.
    return asciiDigits(joined) ? joined : trimmed;
}

std::optional<ScanOutcome> ScanService::process(const QString &text)
{
    Repository &repo = repo_;

    const QString trimmed = text.trimmed();
    if (looksLikeZatcaQr(trimmed)) {
        const auto info = parseZatcaQr(trimmed);
        const QList<qint64> ids = info ? repo.orderIdsByTaxQr(info->issuedAt, info->totalHalalas) : QList<qint64>();
        if (ids.isEmpty())
            return failure(QStringLiteral("لا توجد فاتورة ضريبية مطابقة لهذا الرمز في هذا الجهاز"));
        // Issue time and total do not single out one order here, so the clerk has to choose
        // instead of a guess being made.
        if (ids.size() > 1)
            return failure(QStringLiteral("تطابقت عدة فواتير في الثانية نفسها: افتحها من قائمة الطلبات برقم الطلب"));
        const auto detail = repo.orderDetail(ids.first());
        if (!detail)
            return failure(QStringLiteral("لا توجد فاتورة ضريبية مطابقة لهذا الرمز في هذا الجهاز"));
        // From here the QR is the invoice's barcode, repeat suppression included.
        return process(detail->scanToken);
    }

    const QString code = normalize(text);
    if (code.isEmpty())
        return std::nullopt;

    // Up to nine digits is an order number; ten or more is treated as a barcode. This path returns
    // before the repeat check, so the same number can be opened again at once.
    if (code.size() <= 9 && asciiDigits(code)) {
        const auto id = repo.orderIdByNo(code.toLongLong());
        if (!id)
            return failure(QStringLiteral("لا يوجد طلب برقم ") + code);
        return success(QStringLiteral("فتح الطلب #") + code, *id);
    }

    const qint64 now = clock_();
    if (lastCode_ == code && now - lastTime_ < kRepeatWindowUs)
        return std::nullopt;
    // Stored before the engine runs, so a failed scan is also held back when repeated. Suppressed
    // repeats do not move lastTime_, so the window counts from the last scan let through.
    lastCode_ = code;
    lastTime_ = now;

    std::optional<ScanResult> scanned;
    try {
        scanned = engine_.scanOrder(code);
    } catch (const DomainError &e) {
        if (e.code() == ErrorCode::orderNotFound)
            return failure(QStringLiteral("رمز غير معروف في هذه المغسلة"));
        return failure(errorMessage(e.code()));
    }

    const ScanResult result = *scanned;
    // Runs after any scan the engine did not refuse, including already delivered or cancelled
    // orders, and before the message is built.
    if (afterScan_)
        afterScan_();

    const QString order = QStringLiteral("الطلب #") + QString::number(result.orderNo);
    switch (result.action) {
    case ScanAction::MarkedReady: {
        const auto detail = repo.orderDetail(result.id);
        const std::optional<CustomerView> customer = detail ? detail->customer : std::nullopt;
        // The clerk is told of a message only when this scan really queued one:
        // after an undo the earlier ready message stands and no second is added.
        QString tail;
        if (!customer)
            tail = QStringLiteral(" (عميل عابر: بدون رسالة)");
        else if (result.messageQueued)
            tail = QStringLiteral(" وجُدولت رسالة لـ ") + customer->name;
        else if (!customer->whatsappOptIn)
            tail = QStringLiteral(" (العميل لا يستقبل رسائل واتساب)");
        return success(order + QStringLiteral(": أصبح جاهزاً") + tail);
    }
    case ScanAction::OpenInvoice:
        return success(order + QStringLiteral(": فتح الفاتورة للتسليم"), result.id);
    case ScanAction::AlreadyDelivered:
        // A failure that still carries the order's id, unlike the cancelled case below.
        return failure(order + QStringLiteral(" مُسلَّم سابقاً"), result.id);
    case ScanAction::Cancelled:
        return failure(order + QStringLiteral(" ملغي"));
    }
    return std::nullopt;
}
