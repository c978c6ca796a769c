/*
 * Turns outbox rows and relay settings into the texts, counts and list rows of the messages tab,
 * and carries the tab's actions back to the application state. The free functions only map values
 * to text; refresh() feeds them the stored rows and rebuilds what is shown. The last test result
 * and the testing flag are not read from storage, so a refresh leaves them as they are.
 * saveAndTestConnection() stores first, tests next and flushes after a success, and its two
 * continuations share that work between the state and the tab.
 */
#include "settings/outbox_list.h"

#include "domain/repository.h"
#include "net/relay.h"
#include "vocabulary/settings.h"
#include "vocabulary/vocabulary.h"

namespace {

// The settings table holds no nulls: an empty text is stored as "".
QString settingText(const QString &text)
{
    // Only a null QString, such as QString() in clearKey(), is replaced; a text that is merely
    // empty passes through unchanged.
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

QString templateLabel(const QString &code)
{
    if (code == QLatin1String("order_ready"))
        return QStringLiteral("ملابسك جاهزة");
    if (code == QLatin1String("order_invoice"))
        return QStringLiteral("الفاتورة PDF");
    // A code without a label here is shown as it is, so its row still has a title.
    return code;
}

StatusLook statusLook(const QString &status)
{
    // "queued" and "sent" share icon and tone and differ in the label alone; the ticks start at
    // "delivered", and "read" only turns them blue.
    const QString bubble = QStringLiteral("chat_bubble_outline");
    const QString ticks = QStringLiteral("done_all");
    const QString plain = QStringLiteral("plain");
    if (status == QLatin1String("queued"))
        return {QStringLiteral("بانتظار الإرسال"), bubble, plain};
    if (status == QLatin1String("sent"))
        return {QStringLiteral("أُرسلت"), bubble, plain};
    if (status == QLatin1String("delivered"))
        return {QStringLiteral("سُلّمت"), ticks, plain};
    if (status == QLatin1String("read"))
        return {QStringLiteral("قُرئت"), ticks, QStringLiteral("blue")};
    if (status == QLatin1String("failed"))
        return {QStringLiteral("فشلت"), QStringLiteral("error_outline"), QStringLiteral("red")};
    // An unknown status keeps its raw text as label instead of leaving the row blank.
    return {status, bubble, plain};
}

QString outboxTitle(const OutboxView &row)
{
    QString title = templateLabel(row.templateName);
    if (row.orderNo)
        title += QStringLiteral(" - طلب #") + QString::number(*row.orderNo);
    return keepWrittenOrder(title);
}

QString outboxSubtitle(const OutboxView &row)
{
    // The phone is isolated left to right, so its "+" stays in front of the digits.
    QString text = QStringLiteral("\u2066+") + row.toPhone + QStringLiteral("\u2069 • ") + dateTime(row.createdAt);
    if (row.error)
        text += QStringLiteral(" • ") + *row.error;
    return arabicLine(keepWrittenOrder(text));
}

QString flushErrorLine(const std::optional<QString> &lastFlushError, bool resultShown)
{
    // A null text means there is nothing to show: either no flush error is held, or a test result
    // takes its place.
    return lastFlushError && !resultShown ? problemText(*lastFlushError) : QString();
}

OutboxList::OutboxList(QObject *parent)
    : ScreenBackend(parent),
      rows_({"outboxId", "title", "subtitle", "statusLabel", "icon", "tone"}, this)
{
}

void OutboxList::setFeedback(Feedback *feedback)
{
    // Setting the same object again is silent. feedback_ is a QPointer, so it turns null by itself
    // when the object is destroyed.
    if (feedback_ == feedback)
        return;
    feedback_ = feedback;
    Q_EMIT feedbackChanged();
}

QString OutboxList::sendLabel() const
{
    return QStringLiteral("إرسال الآن (") + QString::number(queued_) + QStringLiteral(")");
}

QString OutboxList::retryLabel() const
{
    return QStringLiteral("إعادة محاولة الفاشلة (") + QString::number(failed_) + QStringLiteral(")");
}

void OutboxList::refresh()
{
    // Dereferenced without a check: refresh() needs a state to be set, while the public actions
    // test for one themselves.
    AppState &app = *state();
    Engine &engine = app.engine();
    storedAddress_ = guard([&] { return engine.setting(SettingKey::relayUrl).value_or(QString()); });
    keyStored_ = guard([&] { return !relayAccessKey(engine).isEmpty(); }, false);
    // From the first finished test on, result_ holds a value and this line stays empty.
    flushErrorText_ = flushErrorLine(app.lastFlushError(), result_.has_value());

    const QList<OutboxView> outbox = guard([&] { return app.repo().outbox(); });
    queued_ = 0;
    failed_ = 0;
    QList<RecordListModel::Row> rows;
    rows.reserve(outbox.size());
    for (const OutboxView &row : outbox) {
        queued_ += row.status == QLatin1String("queued");
        // The comparison adds 0 or 1. Failed rows of cancelled orders are listed but not counted:
        // three failed rows, one of them for a cancelled order, give 2.
        failed_ += row.status == QLatin1String("failed") && !row.orderCancelled;
        const StatusLook look = statusLook(row.status);
        // The values are matched to roles by position, so their order must stay that of the role
        // list in the constructor.
        rows.append({row.id, outboxTitle(row), outboxSubtitle(row), look.label, look.icon, look.tone});
    }
    rows_.replace(rows);
}

QFuture<ConnectionTest> OutboxList::saveAndTestConnection(const QString &address, const QString &key)
{
    // An empty future is a cancelled one: nothing was tested.
    if (!state() || testing_)
        return {};
    AppState *app = state();
    // A key of spaces only becomes empty here and then leaves the stored key untouched.
    const QString typedKey = key.trimmed();
    const auto refused = write([&] {
        // The owner check stands before the transaction, so a refusal leaves both settings as they
        // were.
        app->owner().require(OwnerGuard::Settings);
        // Address and key change together or not at all; the test must not run against a new
        // address with a half-saved key.
        app->engine().tx([&] {
            app->engine().setSetting(SettingKey::relayUrl, settingText(address.trimmed()));
            if (!typedKey.isEmpty())
                app->engine().setSetting(SettingKey::relayAccessKey, typedKey);
        });
    });
    if (refused)
        return {};
    const auto started = guard([&] { return std::optional(app->messageSender().testConnection()); },
                               std::nullopt);
    if (!started)
        return {};
    // Set before the continuations are attached, so a second call is turned away until the last
    // one clears the flag.
    testing_ = true;
    Q_EMIT changed();
    QFuture<ConnectionTest> test = feedback_ ? feedback_->withLoader(*started, kTestingText) : *started;
    // The flush follows a success even when the tab is gone by then; the result
    // is shown only while it is still there.
    return test
        .then(app,
              [app = QPointer<AppState>(app)](const ConnectionTest &result) {
                  // This step is bound to the state and not to the tab, so it does not depend on
                  // the tab's life; the QPointer covers the state's own end.
                  if (result.ok && app)
                      app->flushMessages();
                  return result;
              })
        .then(this, [this](const ConnectionTest &result) {
            // Both fields are set before reread(), because refresh() looks at result_ to decide
            // whether the flush error shows.
            testing_ = false;
            result_ = result;
            reread();
            return result;
        });
}

void OutboxList::clearKey()
{
    if (!state())
        return;
    write([this] {
        state()->owner().require(OwnerGuard::Settings);
        // The key is cleared by storing an empty text, which refresh() then reports as no key
        // stored.
        state()->engine().setSetting(SettingKey::relayAccessKey, settingText(QString()));
    });
}

void OutboxList::sendNow()
{
    if (state())
        state()->flushMessages();
}

void OutboxList::retryFailed()
{
    if (!state())
        return;
    // write() returns a value on failure, so the flush starts only once the failed rows were put
    // back.
    if (!write([this] { state()->repo().retryFailedMessages(); }))
        state()->flushMessages();
}
