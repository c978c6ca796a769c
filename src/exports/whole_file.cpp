#include "exports/whole_file.h"

#include "exports/export_tables.h"

#include <QSaveFile>

void writeWholeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit())
        throw ExportError(("could not write " + path + ": " + file.errorString()).toStdString());
}
