#pragma once
// What Qt logs while a LogWatch lives, kept from the test's output so a test can
// say what must (or must not) be logged: QML errors, database failures, a secret
// that must never reach the log. Warnings and worse by default; with `Everything`
// every line, debug included, with its category first ("lumara.net message").
// One watch at a time.

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class LogWatch {
public:
    enum Level { Problems, Everything };

    explicit LogWatch(Level level = Problems)
    {
        QMutexLocker lock(&mutex());
        store().clear();
        everything() = level == Everything;
        if (everything())
            QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        previous_ = qInstallMessageHandler(&LogWatch::keep);
    }
    ~LogWatch()
    {
        qInstallMessageHandler(previous_);
        if (everything())
            QLoggingCategory::setFilterRules(QString());
    }
    LogWatch(const LogWatch &) = delete;
    LogWatch &operator=(const LogWatch &) = delete;

    QStringList lines() const
    {
        QMutexLocker lock(&mutex());
        return store();
    }
    QString text() const { return lines().join(QLatin1Char('\n')); }
    void clear()
    {
        QMutexLocker lock(&mutex());
        store().clear();
    }

private:
    static void keep(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        QMutexLocker lock(&mutex());
        if (everything())
            store() << QString::fromLatin1(context.category ? context.category : "") + QLatin1Char(' ') + message;
        else if (type != QtDebugMsg && type != QtInfoMsg)
            store() << message;
    }
    static QStringList &store()
    {
        static QStringList lines;
        return lines;
    }
    static bool &everything()
    {
        static bool all = false;
        return all;
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }

    QtMessageHandler previous_ = nullptr;
};
