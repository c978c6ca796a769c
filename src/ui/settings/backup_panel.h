#pragma once
// The backup card of the settings and its two dialogs. The card shows one of
// three bodies: not set up (the warning that the data lives on this PC only),
// working (the last backup and its folder) or failing (since when, and why to
// look at the folder). Setting up takes a folder, the passphrase twice and how
// many backups to keep; a restore takes a file and its passphrase, shows what the
// file holds or why it is refused, and after the clerk confirms prepares the
// restore and asks the application to start again.

#include "app/backup_service.h"
#include "common/screen_backend.h"
#include "shell/startup_controller.h"

#include <QPointer>

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

struct BackupSummary;

class BackupPanel : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QStringList lines READ lines NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY submitStateChanged)
    // The restore dialog: what the chosen file holds, or why it is refused.
    Q_PROPERTY(QStringList summary READ summary NOTIFY restoreChanged)
    Q_PROPERTY(QString restoreError READ restoreError NOTIFY restoreChanged)
    Q_PROPERTY(bool restorable READ restorable NOTIFY restoreChanged)
    // The checked file beside the current books: newest orders, how many newer
    // ones would be set aside; a warning when it is another shop's; the question
    // asked before "استعادة".
    Q_PROPERTY(QStringList comparison READ comparison NOTIFY restoreChanged)
    Q_PROPERTY(QString otherShop READ otherShop NOTIFY restoreChanged)
    Q_PROPERTY(QString restoreQuestion READ restoreQuestion NOTIFY restoreChanged)
    // Books a restore replaced are kept aside: "تراجع عن الاستعادة" is offered.
    Q_PROPERTY(bool canUndoRestore READ canUndoRestore NOTIFY changed)
    // The stored set-up, which "تغيير" opens the set-up dialog with (a new
    // set-up: no folder and the default count).
    Q_PROPERTY(QString storedFolder READ storedFolder NOTIFY changed)
    Q_PROPERTY(int storedKeep READ storedKeep NOTIFY changed)
    // Without a state (the start-up error page): the restore goes through the
    // start-up controller instead.
    Q_PROPERTY(StartupController *startup MEMBER startup_ NOTIFY startupChanged)

public:
    // Stale: no failure, but the last backup no longer protects the shop.
    enum Body { NotSetUp, Working, Failing, Stale };
    Q_ENUM(Body)

    using ScreenBackend::ScreenBackend;

    Body body() const { return body_; }
    QString title() const;
    QStringList lines() const { return lines_; }
    bool busy() const { return submitting(); }
    QStringList summary() const { return summary_; }
    QString restoreError() const { return restoreError_; }
    bool restorable() const { return !summary_.isEmpty(); }
    QStringList comparison() const { return comparison_; }
    QString otherShop() const { return otherShop_; }
    QString restoreQuestion() const { return restoreQuestion_; }
    bool canUndoRestore() const { return canUndoRestore_; }
    QString storedFolder() const { return storedFolder_; }
    int storedKeep() const { return storedKeep_; }

    // A folder picked in a dialog arrives as a file URL; a typed one as a path.
    Q_INVOKABLE static QString localPath(const QString &pathOrUrl);
    static QStringList summaryLines(const BackupSummary &summary);
    // The comparison lines, the other-shop warning (empty when the same shop or
    // a name is missing) and the question, for `backup` beside `books`; without
    // books (none open) only the plain question.
    struct Comparison {
        QStringList lines;
        QString otherShop;
        QString question;
    };
    static Comparison compare(const BackupSummary &backup, const std::optional<BackupService::Books> &books);
    // "قوة كلمة المرور: …" for a passphrase being typed; empty for nothing typed.
    Q_INVOKABLE static QString passphraseStrength(const QString &passphrase);

    // "تم حفظ أول نسخة احتياطية" through `done`, or a refusal through `failed`.
    Q_INVOKABLE void setUp(const QString &folder, const QString &passphrase, const QString &again, int keep);
    Q_INVOKABLE void backupNow();
    // Checks the file; `summary` or `restoreError` follows.
    Q_INVOKABLE void inspect(const QString &file, const QString &passphrase);
    // Prepares the checked file's restore and asks for the restart.
    Q_INVOKABLE void restore();
    Q_INVOKABLE void clearRestore();
    // Puts back the books the last restore replaced (they become the prepared
    // restore, the current ones are set aside in turn) and asks for the restart.
    Q_INVOKABLE void undoRestore();

Q_SIGNALS:
    void startupChanged();
    void restoreChanged();
    void done(const QString &message);
    // Setting up succeeded: the dialog closes.
    void setUpDone();

protected:
    void refresh() override;

private:
    // The owner's PIN for a set-up or a restore, when one is set: false, with
    // `failed`, when it was not given.
    bool ownerAllows();

    void connectService();

    Body body_ = NotSetUp;
    QStringList lines_;
    bool connected_ = false;
    QStringList summary_;
    QStringList comparison_;
    QString otherShop_, restoreQuestion_;
    BackupService::Staleness staleness_ = BackupService::Staleness::Fresh;
    QString restoreError_;
    QString checkedFile_, checkedPassphrase_;
    bool canUndoRestore_ = false;
    QPointer<StartupController> startup_;
    QString storedFolder_;
    int storedKeep_ = BackupService::kDefaultKeep;
};
