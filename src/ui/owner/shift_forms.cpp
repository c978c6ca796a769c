/*
 * Opens and closes the cash drawer's shift from typed text: amounts are read into whole-number
 * money, checked, and handed to the engine inside submit(). For closing, begin() has to run first,
 * because it copies the open shift's number and drawer lines, which the counting, the PIN question
 * and save() then work from. Typed counts stay as text until one of those needs them. The
 * comparison with the books is made twice, before the PIN dialog and again within the write, since
 * the expected amounts can move in between.
 */
#include "owner/shift_forms.h"

#include "vocabulary/vocabulary.h"

namespace {

// Whether the counts differ from what the open shift's books expect now (a
// payment taken while the dialog was open counts); false with no shift open.
bool countsDiffer(Engine &engine, const QMap<QString, qint64> &counted)
{
    const std::optional<ShiftReport> open = engine.openShiftReport();
    if (!open)
        return false;
    // A method missing from `counted` falls back to its own expected amount and so passes as
    // equal; only methods in the drawer as it is now are compared.
    for (const DrawerLine &line : open->drawer)
        if (counted.value(line.method, line.expected) != line.expected)
            return true;
    return false;
}

} // namespace

void OpenShiftForm::begin()
{
    openForm();
    amount_.clear();
    Q_EMIT fieldsChanged();
}

bool OpenShiftForm::save()
{
    return submit([&] {
        if (!state())
            return false;
        // A blank field means a float of 0 and skips the parser; other text has to parse, or
        // nothing is written.
        const std::optional<qint64> amount = amount_.trimmed().isEmpty() ? std::optional<qint64>(0) : parseMoney(amount_);
        if (!amount) {
            setErrorText(QStringLiteral("المبلغ غير صحيح"));
            return false;
        }
        const auto shiftNo = writeValue([&] { return state()->engine().openShift(*amount); });
        if (!shiftNo)
            return false;
        Q_EMIT opened(keepWrittenOrder(QStringLiteral("فُتح الصندوق رقم ") + QString::number(*shiftNo)));
        return true;
    });
}

bool CloseShiftForm::begin()
{
    openForm();
    typed_.clear();
    const std::optional<ShiftReport> open =
        state() ? guard([&] { return state()->engine().openShiftReport(); }) : std::nullopt;
    shiftNo_ = open ? open->shiftNo : 0;
    drawer_ = open ? open->drawer : QList<DrawerLine>{};
    QList<RecordListModel::Row> rows;
    for (const DrawerLine &line : std::as_const(drawer_))
        rows.append({line.method, labelOf(payMethodLabels(), line.method)});
    methods_.replace(rows);
    Q_EMIT fieldsChanged();
    return open.has_value();
}

void CloseShiftForm::setCount(const QString &method, const QString &text)
{
    typed_.insert(method, text);
    setErrorText(QString());
}

std::optional<QMap<QString, qint64>> CloseShiftForm::counts(QString *unread) const
{
    QMap<QString, qint64> out;
    // The first text that does not parse ends the reading, so a partly filled map never gets out.
    for (const DrawerLine &line : drawer_) {
        const std::optional<qint64> amount = parseMoney(typed_.value(line.method));
        if (!amount) {
            if (unread)
                *unread = labelOf(payMethodLabels(), line.method);
            return std::nullopt;
        }
        out.insert(line.method, *amount);
    }
    return out;
}

QString CloseShiftForm::ownerReasonForClose()
{
    const auto counted = counts();
    if (!counted || !state())
        return QString();
    const bool differs = guard([&] { return countsDiffer(state()->engine(), *counted); }, false);
    return differs ? ownerReason(OwnerGuard::CloseWithDifference) : QString();
}

bool CloseShiftForm::save()
{
    return submit([&] {
        // Number 0 means that begin() found no open shift.
        if (!state() || shiftNo_ == 0)
            return false;
        QString unread;
        const auto counted = counts(&unread);
        if (!counted) {
            setErrorText(QStringLiteral("أدخل المبلغ المعدود: ") + unread);
            return false;
        }
        AppState &app = *state();
        const auto report = writeValue([&] {
            // The closing that follows, on this same thread, finds the same books.
            if (countsDiffer(app.engine(), *counted))
                app.owner().require(OwnerGuard::CloseWithDifference);
            return app.engine().closeShift(*counted);
        });
        if (!report)
            return false;
        Q_EMIT closed(int(report->shiftNo));
        return true;
    });
}
