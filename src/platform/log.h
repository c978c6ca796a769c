#pragma once
// One logging category per subsystem. Diagnostic lines carry fixed prefixes
// ("sqlite error: ", "message flush failed: ", "backup before upgrade failed: ",
// "auto invoice message failed: ", "backup failed: ", "restore failed: ") so
// support can grep them.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcStorage)
Q_DECLARE_LOGGING_CATEGORY(lcDomain)
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcMessaging)
