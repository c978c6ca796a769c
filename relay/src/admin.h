#pragma once
// The vendor's admin commands over the relay's database: shops, their keys and
// quotas, releases and the about content. Each gives its exit code and writes
// its result on standard output, refusals on standard error.

#include <QStringList>

class PgConnection;

// `args` are the words after "admin". Exit codes: 0 done, 2 refused (bad
// arguments or input), 1 a database failure.
int runAdmin(PgConnection &db, const QStringList &args);

// A new access key: "lk_" and 43 characters of URL-safe base64 (256 random bits).
QString newAccessKey();
