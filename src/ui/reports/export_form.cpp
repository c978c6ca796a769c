/*
 * Gathers the choices for an export (period, parts, format, folder) in one request and writes the
 * files through the report reader while the form stays responsive. begin() takes the period from
 * the reports page, and exportFiles() then works on a copy of the request. The writing job and the
 * form share only two atomics: the form sets the stop flag, the job stores its progress, and a
 * timer turns that into signals. Success, cancel and failure all finish through the same closing
 * step.
 */
#include "reports/export_form.h"

#include "app/report_reader.h"
#include "exports/export_tables.h"
#include "reports/reports_screen.h"
#include "vocabulary/settings.h"
#include "vocabulary/vocabulary.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

struct PartLabel {
    ExportPart part;
    const char16_t *code;
    const char16_t *label;
};
// The order here is the order of the dialog's rows and of the parts in the request; togglePart()
// finds a part by its code.
constexpr PartLabel kParts[] = {
    {ExportPart::Orders, u"orders", u"الطلبات وبنودها"},
    {ExportPart::Payments, u"payments", u"المدفوعات"},
    {ExportPart::Vat, u"vat", u"تقرير ضريبة القيمة المضافة"},
    {ExportPart::VatPdf, u"vat_pdf", u"تقرير الضريبة PDF"},
    {ExportPart::Customers, u"customers", u"العملاء وأرصدتهم"},
};

} // namespace

ExportForm::ExportForm(QObject *parent) : FormBackend(parent)
{
    // The job only stores a number, so the form polls it: about ten signals a second, however
    // often progress is reported.
    poll_.setInterval(100);
    connect(&poll_, &QTimer::timeout, this, &ExportForm::progressChanged);
}

ExportForm::~ExportForm()
{
    // The job holds its own reference to the flag, so it can still read the stop after this form
    // is gone.
    stop_->store(true);
}

void ExportForm::begin(ReportsScreen *reports)
{
    // While files are being written the form keeps its request and result, so reopening it does
    // not disturb the run.
    if (running_ || !reports || !reports->period())
        return;
    const ReportPeriod period = *reports->period();
    request_.from = period.from;
    request_.to = period.to;
    request_.periodText = period.text;
    doneText_.clear();
    written_.clear();
    openForm();
    reread();
}

void ExportForm::refresh()
{
    AppState &app = *state();
    Engine &engine = app.engine();
    request_.shopName = guard([&] { return engine.settingOrDefault(SettingKey::laundryName); });
    request_.vatNumber = guard([&] { return engine.settingOrDefault(SettingKey::taxVatNumber); });
    // The folder is settled only while empty: the saved setting if it is still a directory, else
    // the downloads folder. Later refreshes, such as after toggling a part, keep the owner's
    // choice.
    if (request_.folder.isEmpty()) {
        request_.folder = guard([&] { return engine.settingOrDefault(SettingKey::exportFolder); });
        if (request_.folder.isEmpty() || !QFileInfo(request_.folder).isDir())
            request_.folder = QString::fromStdU16String(app.desktop().downloadsFolder().u16string());
    }
    QList<RecordListModel::Row> rows;
    for (const PartLabel &p : kParts)
        rows << RecordListModel::Row{QString::fromUtf16(p.code), QString::fromUtf16(p.label), chosen_.contains(p.part)};
    parts_.replace(rows);
}

void ExportForm::setXlsx(bool xlsx)
{
    if (running_ || xlsx == request_.xlsx)
        return;
    request_.xlsx = xlsx;
    Q_EMIT changed();
}

ExportRequest ExportForm::chosenRequest() const
{
    // The parts in the dialog's order, whatever order they were chosen in.
    ExportRequest r = request_;
    r.parts.clear();
    for (const PartLabel &p : kParts)
        if (chosen_.contains(p.part))
            r.parts << p.part;
    return r;
}

QString ExportForm::fileNames() const
{
    ExportRequest r = chosenRequest();
    // The dates and the suffix kept as written (left to right) after the Arabic
    // part of each name, which would otherwise read "xlsx.07-01-2020_...".
    static const QRegularExpression tail(QStringLiteral("\\d{4}-\\d{2}-\\d{2}(_\\d{4}-\\d{2}-\\d{2})?\\.\\w+$"));
    QStringList shown;
    for (QString name : exportFileNames(r)) {
        const QRegularExpressionMatch m = tail.match(name);
        // The closing mark goes in first, because inserting at the start would shift the end by
        // one. In "report_2026-01-05.xlsx" the tail runs from 7 to 22: U+2069 goes in at 22, then
        // U+2066 at 7.
        if (m.hasMatch())
            name.insert(m.capturedEnd(), QChar(0x2069)).insert(m.capturedStart(), QChar(0x2066));
        shown << name;
    }
    return shown.join(QLatin1Char('\n'));
}

QString ExportForm::folderText() const
{
    return QChar(0x2066) + QDir::toNativeSeparators(request_.folder) + QChar(0x2069);
}

void ExportForm::togglePart(const QString &code)
{
    if (running_)
        return;
    for (const PartLabel &p : kParts)
        if (code == QStringView(p.code)) {
            if (!chosen_.removeOne(p.part))
                chosen_ << p.part;
            reread();
            return;
        }
}

void ExportForm::setFolderUrl(const QUrl &url)
{
    // A URL that is not a local file gives an empty path and is ignored.
    const QString folder = url.toLocalFile();
    if (running_ || folder.isEmpty())
        return;
    request_.folder = QDir::cleanPath(folder);
    writeQuietly([&] { state()->engine().setSetting(SettingKey::exportFolder, request_.folder); });
    Q_EMIT changed();
}

void ExportForm::exportFiles()
{
    if (running_ || !state())
        return;
    ExportRequest r = chosenRequest();
    if (r.parts.isEmpty()) {
        setErrorText(QStringLiteral("اختر ملفاً واحداً على الأقل"));
        return;
    }
    if (!QFileInfo(r.folder).isDir() || !QFileInfo(r.folder).isWritable()) {
        setErrorText(QStringLiteral("لا يمكن الحفظ في هذا المجلد، اختر مجلداً آخر"));
        return;
    }
    r.now = state()->engine().clock();
    setErrorText(QString());
    doneText_.clear();
    running_ = true;
    // Each run gets new atomics: a flag left true by an earlier cancel would stop this run at
    // once, and an earlier job keeps the ones it was given.
    stop_ = std::make_shared<std::atomic<bool>>(false);
    progress_ = std::make_shared<std::atomic<double>>(0.0);
    poll_.start();
    Q_EMIT changed();
    Q_EMIT progressChanged();

    const auto stop = stop_;
    const auto progress = progress_;
    const int files = int(exportFileNames(r).size());
    // running_ is cleared before the signals go out, so a slot that reads it already sees the
    // export as ended.
    const auto end = [this](const QString &done, const QString &error) {
        running_ = false;
        poll_.stop();
        doneText_ = done;
        setErrorText(error);
        Q_EMIT changed();
        Q_EMIT progressChanged();
        Q_EMIT finished();
    };
    // The job captures copies of the request and the two pointers, not the form. The handlers take
    // the form as context, so they run on its thread and are dropped if it is destroyed first.
    // Failure handlers are tried in order, which is why std::exception stays last: earlier, it
    // would also catch types derived from it.
    state()
        ->reportReader()
        .read<QStringList>([r, stop, progress](Db &db) {
            return writeExports(
                db, r, [stop] { return !stop->load(); }, [progress](double p) { progress->store(p); });
        })
        .then(this,
              [this, end, files, folder = r.folder](const QStringList &paths) {
                  written_ = paths;
                  end(keepWrittenOrder(QString::number(files)) + (files == 1 ? QStringLiteral(" ملف حُفظ في ") : QStringLiteral(" ملفات حُفظت في "))
                          + QDir::toNativeSeparators(folder),
                      QString());
              })
        .onFailed(this, [end](const ExportCancelled &) { end(QStringLiteral("أُوقف التصدير ولم يُحفظ أي ملف"), QString()); })
        .onFailed(this, [end](const ExportError &e) {
            qWarning("export: %s", e.what());
            end(QString(), QStringLiteral("تعذّر حفظ الملفات في هذا المجلد، ولم يُحفظ أي ملف"));
        })
        .onFailed(this, [end](const std::exception &e) {
            qWarning("export: %s", e.what());
            end(QString(), QStringLiteral("تعذّرت قراءة الدفاتر للتصدير، ولم يُحفظ أي ملف"));
        });
}

void ExportForm::cancel()
{
    // This only asks: running_ stays true until the job sees the flag and one of the handlers
    // runs.
    stop_->store(true);
}

void ExportForm::showFolder()
{
    if (!state())
        return;
    // Points at the first file of the last export that succeeded since begin(), or at the folder
    // when there is none.
    const QString shown = written_.isEmpty() ? request_.folder : written_.first();
    state()->desktop().showInFileManager(std::filesystem::path(QDir::toNativeSeparators(shown).toStdU16String()));
}
