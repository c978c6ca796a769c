#pragma once
// The laundry tab of the settings: the shop's details and invoice options, held
// as typed and stored only by save(); read from the settings once, when the tab
// is made (a later change elsewhere shows when it is made again). Also the
// version card: the running version and whether a newer release is known, read
// on every notification, and checkNow() for "تحقق الآن".

#include "common/feedback.h"
#include "common/screen_backend.h"

#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class LaundryForm : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Feedback *feedback READ feedback WRITE setFeedback NOTIFY feedbackChanged)
    Q_PROPERTY(QString name MEMBER name_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString address MEMBER address_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString mapUrl MEMBER mapUrl_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString phone MEMBER phone_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString footer MEMBER footer_ NOTIFY fieldsChanged)
    // "80" or "a4".
    Q_PROPERTY(QString paper MEMBER paper_ NOTIFY fieldsChanged)
    Q_PROPERTY(bool autoWhatsapp MEMBER autoWhatsapp_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString versionTitle READ versionTitle NOTIFY changed)
    Q_PROPERTY(bool updateKnown READ updateKnown NOTIFY changed)
    Q_PROPERTY(QString versionSubtitle READ versionSubtitle NOTIFY changed)

public:
    using ScreenBackend::ScreenBackend;

    Feedback *feedback() const { return feedback_; }
    void setFeedback(Feedback *feedback);
    QString versionTitle() const;
    bool updateKnown() const { return updateKnown_; }
    QString versionSubtitle() const;

    // Stores the fields ("تم الحفظ" through `done`), or refuses an empty name
    // ("اسم المغسلة مطلوب" through `failed`) and writes nothing.
    // Reads the stored values into the fields again, dropping what was typed.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void save();
    // Asks for the release now, under the waiting overlay; the card follows.
    Q_INVOKABLE void checkNow();

Q_SIGNALS:
    void feedbackChanged();
    void fieldsChanged();
    void done(const QString &message);

protected:
    void refresh() override;

private:
    QPointer<Feedback> feedback_;
    bool loaded_ = false;
    QString name_, address_, mapUrl_, phone_, footer_;
    QString paper_ = QStringLiteral("80");
    bool autoWhatsapp_ = true;
    bool updateKnown_ = false;
    std::optional<bool> checked_; // the last release check succeeded; nothing before one
    QString latest_;
};
