#pragma once
// "تصدير للمحاسب": the files of the reports page's period for the accountant,
// chosen by kind and format, written into a folder the owner chooses, off the
// counter's thread with a progress bar and a cancel that leaves no file.

#include "common/form_backend.h"
#include "common/record_list_model.h"
#include "exports/export_job.h"

#include <QString>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>

#include "reports/reports_screen.h"

class ExportForm : public FormBackend {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString periodText READ periodText NOTIFY changed)
    Q_PROPERTY(QString folder READ folder NOTIFY changed)
    // The folder as shown: the native path kept left to right.
    Q_PROPERTY(QString folderText READ folderText NOTIFY changed)
    Q_PROPERTY(QUrl folderUrl READ folderUrl NOTIFY changed)
    // Roles code, label, selected: the files to write.
    Q_PROPERTY(RecordListModel *parts READ parts CONSTANT)
    Q_PROPERTY(bool xlsx READ xlsx WRITE setXlsx NOTIFY changed)
    // The names of the files the choice writes, one a line.
    Q_PROPERTY(QString fileNames READ fileNames NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    // What the last export did ("" before one).
    Q_PROPERTY(QString doneText READ doneText NOTIFY changed)

public:
    explicit ExportForm(QObject *parent = nullptr);
    ~ExportForm() override;

    QString periodText() const { return request_.periodText; }
    QString folder() const { return request_.folder; }
    QString folderText() const;
    QUrl folderUrl() const { return QUrl::fromLocalFile(request_.folder); }
    RecordListModel *parts() { return &parts_; }
    bool xlsx() const { return request_.xlsx; }
    void setXlsx(bool xlsx);
    QString fileNames() const;
    bool running() const { return running_; }
    double progress() const { return progress_->load(); }
    QString doneText() const { return doneText_; }

    // Opens the form for the period the reports page shows.
    Q_INVOKABLE void begin(ReportsScreen *reports);
    Q_INVOKABLE void togglePart(const QString &code);
    Q_INVOKABLE void setFolderUrl(const QUrl &url);
    Q_INVOKABLE void exportFiles();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void showFolder();

Q_SIGNALS:
    void progressChanged();
    // An export ended: written, stopped or failed.
    void finished();

protected:
    void refresh() override;

private:
    // The request with the parts chosen.
    ExportRequest chosenRequest() const;

    ExportRequest request_;
    QList<ExportPart> chosen_{ExportPart::Orders, ExportPart::Payments, ExportPart::Vat, ExportPart::VatPdf,
                              ExportPart::Customers};
    QStringList written_;
    bool running_ = false;
    QString doneText_;
    // Shared with the writing thread, which may outlive a closed dialog's wait.
    std::shared_ptr<std::atomic<double>> progress_ = std::make_shared<std::atomic<double>>(0.0);
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
    QTimer poll_;
    RecordListModel parts_{{"code", "label", "selected"}, this};
};
