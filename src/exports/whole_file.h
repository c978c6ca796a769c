#pragma once
// An export's file written whole or not at all.

#include <QByteArray>
#include <QString>

// Writes `bytes` to `path` through a temporary file in the same folder, renamed
// over `path` at the end: a failure half way leaves no file behind, and a file
// already there stays as it was. Raises ExportError when it cannot be written.
void writeWholeFile(const QString &path, const QByteArray &bytes);
