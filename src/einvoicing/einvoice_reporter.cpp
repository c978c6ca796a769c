#include "einvoicing/einvoice_reporter.h"

#include "domain/einvoicing.h"
#include "domain/engine.h"
#include "platform/log.h"

#include <QStringList>

namespace {

QString messageLines(const InvoiceAnswer &answer)
{
    QStringList lines;
    for (const auto *list : {&answer.errors, &answer.warnings})
        for (const FatooraMessage &m : *list)
            lines << (m.code.isEmpty() ? m.message : m.code + QStringLiteral(": ") + m.message);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

std::optional<FatooraEnvironment> environmentNamed(const QString &name)
{
    if (name == QLatin1String("sandbox"))
        return FatooraEnvironment::sandbox;
    if (name == QLatin1String("simulation"))
        return FatooraEnvironment::simulation;
    if (name == QLatin1String("production"))
        return FatooraEnvironment::production;
    return std::nullopt;
}

std::optional<ReportVerdict> reportVerdict(const InvoiceAnswer &answer)
{
    switch (answer.outcome) {
    case FatooraOutcome::reported:
        return ReportVerdict{EInvoiceStatus::reported, messageLines(answer)};
    case FatooraOutcome::reportedWithWarnings:
        return ReportVerdict{EInvoiceStatus::reportedWithWarnings, messageLines(answer)};
    case FatooraOutcome::alreadyReported:
        return ReportVerdict{EInvoiceStatus::reported, messageLines(answer)};
    case FatooraOutcome::rejected:
        return ReportVerdict{EInvoiceStatus::rejected, messageLines(answer)};
    case FatooraOutcome::unauthorized:
    case FatooraOutcome::tryLater:
    case FatooraOutcome::badAnswer:
    case FatooraOutcome::notSent:
        break;
    }
    return std::nullopt;
}

EInvoiceReporter::EInvoiceReporter(Engine &engine, QObject *parent) : QObject(parent), engine_(engine) {}

void EInvoiceReporter::report()
{
    if (running_)
        return;
    pass_ = {};
    lastIcv_ = 0;
    const auto unit = einvoiceUnit(engine_.db());
    const auto environment = unit ? environmentNamed(unit->environment) : std::nullopt;
    if (!unit || !unit->signs() || !environment) {
        emit finished(pass_);
        return;
    }
    running_ = true;
    credentials_ = {unit->productionToken, unit->productionSecret.toUtf8()};
    delete client_;
    client_ = new FatooraClient(baseUrl_(*environment), this);
    client_->setTimeLimits(limits_);
    next();
}

void EInvoiceReporter::next()
{
    if (pass_.reported + pass_.rejected >= kBatch)
        return end();
    QList<EDocument> due;
    try {
        due = documentsToReport(engine_.db(), engine_.clock(), 1);
    } catch (const DbError &e) {
        qCWarning(lcApp) << "e-invoice reporting: reading the queue failed:" << e.what();
        return end();
    }
    // In the chain's order: one that has to wait keeps the later ones waiting too.
    if (due.isEmpty() || due.first().icv <= lastIcv_)
        return end();
    const EDocument doc = due.first();
    lastIcv_ = doc.icv;
    client_->reportInvoice(credentials_, {doc.hash.toLatin1(), doc.uuid, doc.xml})
        .then(this, [this, doc](const InvoiceAnswer &answer) {
            try {
                if (const auto verdict = reportVerdict(answer)) {
                    engine_.recordReport(doc.id, verdict->status, verdict->messages);
                    (verdict->status == EInvoiceStatus::rejected ? pass_.rejected : pass_.reported) += 1;
                    return next();
                }
                const QString why = reportingText(answer);
                engine_.deferReport(doc.id, engine_.clock() + waitMs(doc.attempts), why);
                ++pass_.deferred;
                end(why);
            } catch (const std::exception &e) {
                qCWarning(lcApp) << "e-invoice reporting: recording the answer failed:" << e.what();
                end();
            }
        });
}

void EInvoiceReporter::end(const QString &problem)
{
    running_ = false;
    pass_.problem = problem;
    emit finished(pass_);
}
