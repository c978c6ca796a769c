#pragma once
// Shared helpers of the test executables.

#include "platform/key_protector.h"
#include "storage/db.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

namespace testsupport {

// A key protector bound to a fixed machine and user, so tests never depend on
// the machine they run on; another id stands for "another PC".
std::unique_ptr<platform::KeyProtector> machineProtector(const char *machineId = "test-machine-0001");

// The code of the DomainError that `action` raises, or "<none>".
QString domainCode(const std::function<void()> &action);

// Counts rows of a table (name from the test itself).
qint64 count(Db &db, const QString &table, const QString &where = QString());

// Every file of a folder (hidden ones too) with its bytes: to show that something
// left the folder exactly as it was.
QMap<QString, QByteArray> folderSnapshot(const QString &dir);

// For a test that runs the application as main() does: the platform's standard
// paths under `home` (a temporary folder), headless. Gives the application's
// data folder there, created.
QString useHomeForTheApplication(const QString &home);

} // namespace testsupport
