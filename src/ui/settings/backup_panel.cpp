/*
 * Shows how the shop's backups stand and runs set-up, backup on demand, inspection, restore and
 * undo, through the backup service or, where no shop is open, the start-up controller. `refresh`
 * turns the service's status into one of four bodies and its lines of text. Set-up, backup,
 * inspection and restore give futures, whose continuations end the submission and then report. A
 * restore takes two steps: `inspect` stores the file and passphrase that opened, and `restore`
 * works from that stored pair alone.
 */
#include "settings/backup_panel.h"

#include "app/backup_service.h"
#include "shell/startup_controller.h"
#include "vocabulary/vocabulary.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString failureText(const std::exception &e)
{
    // A refusal has a code with its own text, so it is looked for before the general backup error;
    // any other exception shows its own message.
    if (const auto *refused = dynamic_cast<const BackupRefused *>(&e))
        return BackupService::refusalText(refused->code());
    if (dynamic_cast<const BackupError *>(&e))
        return QStringLiteral("تعذّر إكمال العملية: تحقق من المجلد ومن المساحة الفارغة");
    return QString::fromUtf8(e.what());
}

} // namespace

QString BackupPanel::title() const
{
    switch (body_) {
    case NotSetUp:
        return QStringLiteral("لا توجد نسخة احتياطية");
    case Working:
        return QStringLiteral("النسخ الاحتياطي التلقائي يعمل");
    case Failing:
        return QStringLiteral("تعذّر النسخ الاحتياطي");
    // One body for two situations: the last backup's file is missing, or newer orders are in no
    // backup. `staleness_`, stored by the same `refresh`, tells them apart.
    case Stale:
        return staleness_ == BackupService::Staleness::FileGone ? QStringLiteral("ملف آخر نسخة احتياطية غير موجود")
                                                                 : QStringLiteral("النسخة الاحتياطية قديمة");
    }
    return {};
}

QString BackupPanel::localPath(const QString &pathOrUrl)
{
    // Takes both what a file dialog gives and what is typed. A file URL for C:/Backup becomes the
    // plain path, while a typed "C:/Backup " parses with "c" as its scheme, is therefore no local
    // file, and is only trimmed.
    const QUrl url(pathOrUrl);
    return url.isLocalFile() ? url.toLocalFile() : pathOrUrl.trimmed();
}

QStringList BackupPanel::summaryLines(const BackupSummary &s)
{
    return {QStringLiteral("المغسلة: ") + (s.shopName.isEmpty() ? QStringLiteral("—") : s.shopName),
            QStringLiteral("الطلبات: ") + QString::number(s.orders),
            QStringLiteral("العملاء: ") + QString::number(s.customers),
            QStringLiteral("آخر طلب في النسخة: ") + (s.lastOrderAt ? dateTime(*s.lastOrderAt) : QStringLiteral("لا يوجد"))};
}

BackupPanel::Comparison BackupPanel::compare(const BackupSummary &backup,
                                             const std::optional<BackupService::Books> &current)
{
    Comparison c;
    // With no current books there is nothing to set beside the backup: only the general question
    // is filled, and `lines` and `otherShop` stay empty.
    if (!current) {
        c.question = QStringLiteral("ستُستبدل كل بيانات هذا الجهاز ببيانات النسخة. متابعة؟");
        return c;
    }
    const BackupService::Books &books = *current;
    const auto last = [](const std::optional<qint64> &at) { return at ? dateTime(*at) : QStringLiteral("لا يوجد"); };
    c.lines << QStringLiteral("آخر طلب على هذا الجهاز: ") + last(books.lastOrderAt);
    if (books.newerOrders > 0)
        c.lines << QStringLiteral("%1 طلب على هذا الجهاز أحدث من النسخة: تُحفظ جانباً مع البيانات الحالية ولا تظهر بعد "
                                  "الاستعادة")
                       .arg(books.newerOrders);
    else
        c.lines << QStringLiteral("لا توجد على هذا الجهاز طلبات أحدث من النسخة");
    const QString theirs = backup.shopName.trimmed(), ours = books.shopName.trimmed();
    // Warns only when both names are known and differ once trimmed: "A " and "A" are the same
    // shop, and a blank name on either side proves nothing.
    if (!theirs.isEmpty() && !ours.isEmpty() && theirs != ours)
        c.otherShop = QStringLiteral("تنبيه: هذه النسخة لمغسلة «%1»، وبيانات هذا الجهاز لمغسلة «%2»").arg(theirs, ours);
    // The question grows clause by clause into one sentence. With 3 newer orders and another
    // shop's backup it reads: the replacement, the 3 orders kept aside, the other shop's name,
    // then the closing question. With neither, only the first and last parts remain.
    c.question = QStringLiteral("ستُستبدل كل بيانات هذا الجهاز ببيانات النسخة");
    if (books.newerOrders > 0)
        c.question += QStringLiteral("، ويُحفظ جانباً %1 طلب أحدث منها").arg(books.newerOrders);
    if (!c.otherShop.isEmpty())
        c.question += QStringLiteral("، والنسخة لمغسلة أخرى «%1»").arg(theirs);
    c.question += QStringLiteral(". متابعة؟");
    return c;
}

QString BackupPanel::passphraseStrength(const QString &passphrase)
{
    // An empty rating gives an empty text, so the label does not stand alone.
    const QString strength = BackupService::passphraseStrength(passphrase);
    return strength.isEmpty() ? QString() : QStringLiteral("قوة كلمة المرور: ") + strength;
}

void BackupPanel::connectService()
{
    // `refresh` runs on every notification, and a second connection would read everything twice
    // for each recorded backup.
    if (connected_)
        return;
    connected_ = true;
    // An automatic backup records its outcome without notifying every screen.
    connect(&state()->backups(), &BackupService::recorded, this, [this] { reread(); });
}

// A path reads left to right inside the Arabic line, its slashes where written.
static QString isolatedPath(const QString &path)
{
    // U+2066 opens a left-to-right isolate and U+2069 closes it. `refresh` recognises lines that
    // hold a path by the first of them.
    return QChar(0x2066) + QDir::toNativeSeparators(path) + QChar(0x2069);
}

void BackupPanel::refresh()
{
    connectService();
    const BackupService::Status s = guard([&] { return state()->backups().status(); });
    staleness_ = s.staleness;
    // A failed read counts as no undo available.
    canUndoRestore_ = guard([&] { return state()->backups().undoRestoreAvailable(); }, false);
    storedFolder_ = s.configured ? s.folder : QString();
    storedKeep_ = s.keep;
    lines_.clear();
    // The order of the cases decides what is shown: a failing backup is reported as failing even
    // when the last good one is also stale, and the working text needs a backup that is set up,
    // not failing and fresh.
    if (!s.configured) {
        body_ = NotSetUp;
        lines_ << QStringLiteral("بياناتك محفوظة على هذا الجهاز فقط ولا توجد نسخة احتياطية. إذا فُقد الجهاز أو أُعيد ضبطه تضيع كل الطلبات والاشتراكات والديون.");
    } else if (s.failingSince) {
        body_ = Failing;
        lines_ << QStringLiteral("تعذّر الحفظ في المجلد منذ ") + dateTime(*s.failingSince)
               << QStringLiteral("المجلد: ") + isolatedPath(s.folder)
               << QStringLiteral("تأكد أن المجلد أو وحدة التخزين موصولة وبها مساحة فارغة.");
        if (s.lastAt)
            lines_ << QStringLiteral("آخر نسخة ناجحة: ") + dateTime(*s.lastAt);
    } else if (s.staleness != BackupService::Staleness::Fresh) {
        body_ = Stale;
        if (s.staleness == BackupService::Staleness::FileGone)
            lines_ << QStringLiteral("لم يُعثر على ملف آخر نسخة (") + (s.lastAt ? dateTime(*s.lastAt) : QString()) +
                          QStringLiteral(") في المجلد: هل فُصلت وحدة التخزين أو حُذف الملف؟")
                   << QStringLiteral("المجلد: ") + isolatedPath(s.folder)
                   << QStringLiteral("أعد توصيل وحدة التخزين أو اختر مجلداً آخر من «تغيير»، ثم اضغط «نسخ الآن».");
        else
            lines_ << QStringLiteral("آخر نسخة ناجحة: ") + (s.lastAt ? dateTime(*s.lastAt) : QString()) +
                          QStringLiteral("، وبعدها طلبات ليست في أي نسخة.")
                   << QStringLiteral("المجلد: ") + isolatedPath(s.folder)
                   << QStringLiteral("اضغط «نسخ الآن» لحفظ نسخة حديثة.");
    } else {
        body_ = Working;
        lines_ << (s.lastAt ? QStringLiteral("آخر نسخة: ") + dateTime(*s.lastAt) : QStringLiteral("لم تُحفظ نسخة بعد"))
               << QStringLiteral("المجلد: ") + isolatedPath(s.folder)
               << QStringLiteral("يُحتفظ بآخر %1 نسخة").arg(s.keep);
    }
    // Lines with an isolated path already carry their direction marks and are left alone; the
    // others, with their dates and numbers, get theirs here, after all the cases have added their
    // text.
    for (QString &line : lines_)
        if (!line.contains(QChar(0x2066)))
            line = keepWrittenOrder(line);
}

bool BackupPanel::ownerAllows()
{
    // The start-up error page has no books and no PIN to ask: the shop must be
    // able to bring its books back there.
    if (!state())
        return true;
    // `write` gives nothing on success, hence the negation. On a refusal it has already sent the
    // text as `failed`, so callers just return.
    return !write([&] { state()->owner().require(OwnerGuard::Backup); });
}

void BackupPanel::setUp(const QString &folder, const QString &passphrase, const QString &again, int keep)
{
    // The owner is asked last, so a form that cannot be submitted does not lead to a refusal
    // message.
    if (!state() || !canSubmit() || !ownerAllows())
        return;
    // Compared before the submission starts, so a mismatch leaves nothing to finish and the clerk
    // can correct it and try again.
    if (passphrase != again) {
        Q_EMIT failed(QStringLiteral("كلمتا المرور غير متطابقتين"));
        return;
    }
    startSubmit();
    // The continuation runs in this panel's thread and is dropped if the panel is destroyed first.
    // It takes the future rather than its value, so it also runs after a failure, which
    // `waitForFinished` throws again inside the try.
    state()->backups().configure(localPath(folder), passphrase, keep).then(this, [this](QFuture<QString> f) {
        try {
            f.waitForFinished();
            finishSubmit(true);
            Q_EMIT setUpDone();
            Q_EMIT done(QStringLiteral("تم حفظ أول نسخة احتياطية"));
        } catch (const std::exception &e) {
            finishSubmit(false);
            Q_EMIT failed(failureText(e));
        }
        reread();
    });
}

void BackupPanel::backupNow()
{
    // A backup on demand is an intent of its own, repeatable once the last one ended.
    openForm();
    if (!state() || !canSubmit())
        return;
    QFuture<QString> started;
    // The call can fail before there is a future to wait on. The submission starts only after it
    // has returned, so this early exit has none to end.
    try {
        started = state()->backups().backupNow(); // reads the stored set-up first
    } catch (const DbError &e) {
        Q_EMIT failed(AppState::databaseFailureText(e));
        return;
    }
    startSubmit();
    started.then(this, [this](QFuture<QString> f) {
        finishSubmit(false);
        try {
            f.waitForFinished();
            Q_EMIT done(QStringLiteral("تم حفظ نسخة احتياطية"));
        } catch (const std::exception &e) {
            Q_EMIT failed(failureText(e));
        }
    });
}

// Forgets all that is known of the inspected file, its passphrase included. With `checkedFile_`
// empty, `restore` does nothing until another inspection succeeds.
void BackupPanel::clearRestore()
{
    summary_.clear();
    comparison_.clear();
    otherShop_.clear();
    restoreQuestion_.clear();
    restoreError_.clear();
    checkedFile_.clear();
    checkedPassphrase_.clear();
    Q_EMIT restoreChanged();
}

void BackupPanel::inspect(const QString &file, const QString &passphrase)
{
    openForm();
    if ((!state() && !startup_) || !canSubmit())
        return;
    // The earlier result goes before the new file is looked at, so a wrong path or passphrase
    // cannot leave the previous file ready to be restored.
    clearRestore();
    const QString path = localPath(file);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        restoreError_ = QStringLiteral("اختر ملف النسخة");
        Q_EMIT restoreChanged();
        return;
    }
    startSubmit();
    // An open shop asks its own service; on the start-up error page there is no state, and the
    // check above has made sure of the controller.
    QFuture<BackupSummary> checked = state() ? state()->backups().inspect(path, passphrase)
                                             : startup_->inspect(path, passphrase);
    checked.then(this, [this, path, passphrase](QFuture<BackupSummary> f) {
        finishSubmit(false);
        try {
            // Throws again if the inspection failed, so none of the fields below is filled from a
            // file that did not open.
            const BackupSummary backup = f.result();
            summary_ = summaryLines(backup);
            for (QString &line : summary_)
                line = keepWrittenOrder(line);
            // Beside the current books, when they are open (not on the start-up error page).
            const Comparison plain = compare(backup, std::nullopt);
            // If the current books cannot be read, `guard` falls back to the plain comparison: the
            // summary and the general question still appear, without the lines about this device.
            const Comparison c =
                state() ? guard([&] { return compare(backup, state()->backups().booksBeside(backup.lastOrderAt)); }, plain)
                        : plain;
            comparison_ = c.lines;
            for (QString &line : comparison_)
                line = keepWrittenOrder(line);
            otherShop_ = c.otherShop;
            restoreQuestion_ = keepWrittenOrder(c.question);
            // Stored only now that this passphrase has opened this file. The page's fields may
            // change before the restore is confirmed, and this pair does not change with them.
            checkedFile_ = path;
            checkedPassphrase_ = passphrase;
        } catch (const std::exception &e) {
            restoreError_ = failureText(e);
        }
        Q_EMIT restoreChanged();
    });
}

void BackupPanel::restore()
{
    // `startSubmit` stands last because it begins the submission: a missing file or the owner's
    // refusal returns before there is one to end.
    if ((!state() && !startup_) || checkedFile_.isEmpty() || !ownerAllows() || !startSubmit())
        return;
    // Held weakly, since the state or the controller may be destroyed while the restore is being
    // prepared; the continuation checks each before asking it to restart.
    QPointer<AppState> app = state();
    // Without an open shop (the start-up error page) the start-up chain runs again
    // instead of the program: it puts the restore in place the same way.
    QPointer<StartupController> startup = app ? nullptr : startup_.data();
    QFuture<BackupSummary> prepared = app ? app->backups().prepareRestore(checkedFile_, checkedPassphrase_)
                                          : startup->prepareRestore(checkedFile_, checkedPassphrase_);
    prepared.then(this, [this, app, startup](QFuture<BackupSummary> f) {
        try {
            f.waitForFinished();
            // Done: the program restarts on the restored books; nothing here restores twice.
            finishSubmit(true);
            // The passphrase is dropped as soon as the restore is prepared; after a failure it
            // stays with the file.
            checkedPassphrase_.clear();
            Q_EMIT done(QStringLiteral("جارٍ إعادة تشغيل التطبيق على بيانات النسخة..."));
            if (app)
                app->requestRestart();
            else if (startup)
                startup->startAgain();
        } catch (const std::exception &e) {
            finishSubmit(false);
            restoreError_ = failureText(e);
            summary_.clear();
            Q_EMIT restoreChanged();
        }
    });
}

void BackupPanel::undoRestore()
{
    QPointer<AppState> app = state();
    // A card button of its own: a new intent, whatever the set-up dialog did.
    openForm();
    submit([&] {
        if (!app || !ownerAllows())
            return false;
        // This preparation runs at once, without a future, so its failure is caught here, and the
        // restart is requested only after it has returned.
        try {
            app->backups().prepareUndoRestore();
        } catch (const std::exception &e) {
            Q_EMIT failed(QStringLiteral("تعذّر التراجع عن الاستعادة: ") + QString::fromUtf8(e.what()));
            return false;
        }
        Q_EMIT done(QStringLiteral("جارٍ إعادة تشغيل التطبيق على البيانات السابقة..."));
        app->requestRestart();
        return true;
    });
}
