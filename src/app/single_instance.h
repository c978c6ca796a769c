#pragma once
// One running copy of the program per data folder. The first start holds a lock
// file in the data folder for its whole life (two counters never write the same
// shop file) and listens on a local socket named after the folder, reachable by
// this user only. A second start finds the lock held, asks the first, through
// that socket, to bring its window forward, and ends; when the first is closing
// (its window gone, a last backup being written) the second waits for the lock
// and starts. A lock left by a copy that crashed or was killed is taken over:
// its process is gone.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the folder when no other copy holds it (waiting up to `waitMs` for
    // one to end), and listens for later starts.
    bool claim(int waitMs = 0);
    enum class Answer { Shown, Closing, None };
    // From a start that could not claim: asks the running copy to show its
    // window; what it answered within `ms`.
    Answer askRunningToShow(int ms = 3000);
    // The window is closed: later starts are told to wait instead.
    void setClosing() { closing_ = true; }

Q_SIGNALS:
    // A later start asked for the window.
    void showRequested();

private:
    QString serverName_;
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
    bool closing_ = false;
};
