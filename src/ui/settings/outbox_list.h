#pragma once
// The messages settings tab's backend: the relay address and access key with the
// connection test, the send and retry buttons with their counts, and the newest
// outbox rows with their labels. The access key goes one way only: the tab may
// store, replace or clear it, and learns no more than whether one is stored.

#include "domain/models.h"
#include "common/feedback.h"
#include "messaging/message_sender.h"
#include "common/record_list_model.h"
#include "common/screen_backend.h"

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// How a message status is shown: its label, its icon and the icon's tone
// ("plain", "blue" or "red").
struct StatusLook {
    QString label;
    QString icon;
    QString tone;
    bool operator==(const StatusLook &) const = default;
};
QString templateLabel(const QString &code);
StatusLook statusLook(const QString &status);
// "ملابسك جاهزة - طلب #12"; without the number when the order is gone.
QString outboxTitle(const OutboxView &row);
// "+966…" • the creation time • the error when there is one.
QString outboxSubtitle(const OutboxView &row);
// The last flush's problem, shown only while no test result is.
QString flushErrorLine(const std::optional<QString> &lastFlushError, bool resultShown);

class OutboxList : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    // Where the loader shows; none in a test that only looks at results.
    Q_PROPERTY(Feedback *feedback READ feedback WRITE setFeedback NOTIFY feedbackChanged)
    // The setting relay_url as stored ("" for the default address).
    Q_PROPERTY(QString storedAddress READ storedAddress NOTIFY changed)
    Q_PROPERTY(bool keyStored READ keyStored NOTIFY changed)
    Q_PROPERTY(bool testing READ testing NOTIFY changed)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
    Q_PROPERTY(bool resultOk READ resultOk NOTIFY changed)
    Q_PROPERTY(QString resultText READ resultText NOTIFY changed)
    Q_PROPERTY(QString flushErrorText READ flushErrorText NOTIFY changed)
    Q_PROPERTY(int queuedCount READ queuedCount NOTIFY changed)
    Q_PROPERTY(int failedCount READ failedCount NOTIFY changed)
    Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY changed)
    Q_PROPERTY(QString retryLabel READ retryLabel NOTIFY changed)
    // Roles: outboxId (key), title, subtitle, statusLabel, icon, tone.
    Q_PROPERTY(RecordListModel *rows READ rows CONSTANT)

public:
    static inline const QString kTestingText = QStringLiteral("جارٍ اختبار الاتصال...");

    explicit OutboxList(QObject *parent = nullptr);

    Feedback *feedback() const { return feedback_; }
    void setFeedback(Feedback *feedback);

    QString storedAddress() const { return storedAddress_; }
    bool keyStored() const { return keyStored_; }
    bool testing() const { return testing_; }
    bool hasResult() const { return result_.has_value(); }
    bool resultOk() const { return result_ && result_->ok; }
    QString resultText() const { return result_ ? result_->text : QString(); }
    QString flushErrorText() const { return flushErrorText_; }
    int queuedCount() const { return queued_; }
    int failedCount() const { return failed_; }
    QString sendLabel() const;
    QString retryLabel() const;
    RecordListModel *rows() { return &rows_; }

    // Stores the trimmed address (empty: the default) and, when `key` holds more
    // than spaces, the access key; an empty key keeps the stored one. Then tests the
    // connection under the loader and, after a success, starts a flush. The
    // future gives the result once it is shown; nothing when the save was refused.
    QFuture<ConnectionTest> saveAndTestConnection(const QString &address, const QString &key);

    Q_INVOKABLE void saveAndTest(const QString &address, const QString &key) { saveAndTestConnection(address, key); }
    Q_INVOKABLE void clearKey();
    Q_INVOKABLE void sendNow();
    // Every failed row of the outbox back to queued, then a flush.
    Q_INVOKABLE void retryFailed();

Q_SIGNALS:
    void feedbackChanged();

protected:
    void refresh() override;

private:
    QPointer<Feedback> feedback_;
    QString storedAddress_;
    bool keyStored_ = false;
    bool testing_ = false;
    std::optional<ConnectionTest> result_;
    QString flushErrorText_;
    int queued_ = 0;
    int failed_ = 0;
    RecordListModel rows_;
};
