/*
 * Runs one administrative command against the shop, key, release and message tables and answers
 * with an exit code. runAdmin matches the first word and the word count, turns numbers and files
 * into checked values through the small helpers, and then writes to the database. A failed check
 * goes through refuse and ends with 2, while database errors other than a duplicate shop name
 * leave as exceptions. Nothing is kept in memory between commands; they build on each other
 * through the database, so a shop must exist before a key can be issued for it.
 */
#include "admin.h"

#include "pg.h"
#include "relay_api.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include "protocol/json_reading.h"

#include <cstdio>

namespace {

void out(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
}

// Gives back the exit code as well, so a command can report the reason and leave in a single
// return statement.
int refuse(const QString &why)
{
    std::fprintf(stderr, "refused: %s\n", why.toUtf8().constData());
    return 2;
}

const char *const kUsage =
    "admin add-shop NAME [QUOTA] [RATE_PER_MINUTE]   add a shop; prints its id\n"
    "admin issue-key SHOP_ID                         a new access key, printed once\n"
    "admin revoke-keys SHOP_ID                       revoke every key of the shop\n"
    "admin set-quota SHOP_ID MESSAGES_PER_MONTH\n"
    "admin set-rate SHOP_ID MESSAGES_PER_MINUTE\n"
    "admin suspend SHOP_ID | resume SHOP_ID\n"
    "admin shops                                     id, name, quota, rate, this month's use, active keys\n"
    "admin publish-release MANIFEST.json ARCHIVE.zip the release tool's outputs\n"
    "admin set-about ABOUT.json                      the about and legal content\n"
    "admin purge [DAYS]                              erase phones, parameters and documents of messages\n"
    "                                                older than DAYS (30), delete those older than 400 days\n";

// Takes the whole text or nothing: "12x" and an empty word give nullopt, as does a value below
// min. The upper bound is the largest signed 32-bit number, so 2147483648 is refused although
// qint64 could hold it.
std::optional<qint64> number(const QString &text, qint64 min = 0)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok || n < min || n > 2147483647)
        return std::nullopt;
    return n;
}

bool shopExists(PgConnection &db, qint64 id)
{
    return db.exec("select 1 from shops where id = $1", {id}).rows() == 1;
}

// The size is compared before reading, so an oversized file is not loaded into memory. Unreadable
// and too large both give nullopt; an empty file gives an empty array, which counts as read.
std::optional<QByteArray> readFile(const QString &path, qint64 limit)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > limit)
        return std::nullopt;
    return f.readAll();
}

// A release manifest as the release tool writes it and the cashier reads it,
// naming this archive with its checksum and size.
QString manifestProblem(const QJsonObject &m, const QByteArray &archive, const QString &archiveName)
{
    // The checks run in order and the first one that fails gives the message; an empty string at
    // the end means the manifest fits the archive.
    if (!m.value(QLatin1String("latest")).isString() || !m.value(QLatin1String("min_supported")).isString())
        return QStringLiteral("the manifest has no text \"latest\" and \"min_supported\"");
    const QJsonValue notes = m.value(QLatin1String("notes"));
    // A missing "notes" passes, but an explicit null does not, since JSON null is a value and not
    // a list.
    if (!notes.isUndefined() && !notes.isArray())
        return QStringLiteral("the manifest's \"notes\" is not a list");
    // toObject gives an empty object for a missing key or a value of another type, so the one
    // isEmpty test covers both of these and a literal {}.
    const QJsonObject windows = m.value(QLatin1String("windows")).toObject();
    if (windows.isEmpty())
        return QStringLiteral("the manifest has no \"windows\" object");
    // toHex writes lower-case digits and the comparison is exact, so the manifest must give its
    // sum in lower case too.
    const QString sum = QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex());
    if (windows.value(QLatin1String("sha256")).toString() != sum)
        return QStringLiteral("the archive's SHA-256 is not the manifest's");
    if (windows.value(QLatin1String("file")).toString() != archiveName)
        return QStringLiteral("the manifest names another file than %1").arg(archiveName);
    const QJsonValue size = windows.value(QLatin1String("size"));
    // toInteger(-1) turns a value that is no whole number, such as the text "512", into -1, which
    // no archive size can equal. A missing size is accepted, as the checksum has already tied the
    // manifest to the content.
    if (!size.isUndefined() && size.toInteger(-1) != archive.size())
        return QStringLiteral("the archive's size is not the manifest's");
    return {};
}

} // namespace

QString newAccessKey()
{
    // fillRange counts in quint32 units, so 32 bytes are 8 numbers. Keep the length a multiple of
    // 4, or the last bytes would stay zero. Without padding, 32 bytes become 43 base64 characters,
    // 46 with the prefix.
    QByteArray random(32, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    return QStringLiteral("lk_")
           + QString::fromLatin1(random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The word count is part of each command's condition, so a known command with too few or too many
// words falls through to the usage text at the end.
int runAdmin(PgConnection &db, const QStringList &args)
{
    // value(0) gives an empty string when there are no words, where indexing would be out of
    // range; the empty string matches no command.
    const QString command = args.value(0);
    const qsizetype n = args.size();
    if (command == QLatin1String("add-shop") && n >= 2 && n <= 4) {
        const QString name = args[1].trimmed();
        // The default of 1000 applies only when the word is absent; a word that is given but
        // malformed leaves quota empty and is refused below. A quota may be 0, a rate must be at
        // least 1.
        const auto quota = n > 2 ? number(args[2]) : std::optional<qint64>(1000);
        const auto rate = n > 3 ? number(args[3], 1) : std::optional<qint64>(60);
        if (name.isEmpty() || !quota || !rate)
            return refuse(QStringLiteral("add-shop NAME [QUOTA] [RATE]: a name, and whole numbers"));
        try {
            PgResult r = db.exec("insert into shops (name, monthly_quota, rate_per_minute) values ($1, $2, $3) returning id",
                                 {name, *quota, *rate});
            out(r.text(0, 0));
        } catch (const PgError &e) {
            // 23505 is PostgreSQL's unique violation. Learning of the duplicate from the insert
            // itself avoids a lookup that another run could make outdated. Other errors are passed
            // on.
            if (e.sqlState == "23505")
                return refuse(QStringLiteral("a shop named %1 exists").arg(name));
            throw;
        }
        return 0;
    }
    if (command == QLatin1String("issue-key") && n == 2) {
        const auto shop = number(args[1], 1);
        if (!shop || !shopExists(db, *shop))
            return refuse(QStringLiteral("no shop %1").arg(args[1]));
        const QString key = newAccessKey();
        // Only the hash and a hint of 7 characters ("lk_" and 4 random ones) are stored, so a lost
        // key cannot be read back from here. The insert comes before the printing: if it throws,
        // no key is shown that the database does not know. The shop's earlier keys stay as they
        // are.
        db.exec("insert into access_keys (shop_id, key_hash, hint) values ($1, $2, $3)",
                {*shop, PgParam::bytes(accessKeyHash(key)), key.left(7)});
        out(key); // the only time it is shown
        return 0;
    }
    if (command == QLatin1String("revoke-keys") && n == 2) {
        const auto shop = number(args[1], 1);
        if (!shop || !shopExists(db, *shop))
            return refuse(QStringLiteral("no shop %1").arg(args[1]));
        // Keys already revoked are left out, which keeps their first revocation time; a second run
        // prints "revoked 0".
        PgResult r = db.exec("update access_keys set revoked_at = now() where shop_id = $1 and revoked_at is null", {*shop});
        out(QStringLiteral("revoked %1").arg(r.affected()));
        return 0;
    }
    if ((command == QLatin1String("set-quota") || command == QLatin1String("set-rate")) && n == 3) {
        const bool quota = command == QLatin1String("set-quota");
        const auto shop = number(args[1], 1);
        const auto value = number(args[2], quota ? 0 : 1);
        if (!shop || !value || !shopExists(db, *shop))
            return refuse(QStringLiteral("%1 SHOP_ID N: an existing shop and a whole number").arg(command));
        // A column name cannot be a statement parameter, hence two fixed statements that share the
        // same parameter list.
        db.exec(quota ? "update shops set monthly_quota = $2 where id = $1" : "update shops set rate_per_minute = $2 where id = $1",
                {*shop, *value});
        return 0;
    }
    if ((command == QLatin1String("suspend") || command == QLatin1String("resume")) && n == 2) {
        const auto shop = number(args[1], 1);
        if (!shop || !shopExists(db, *shop))
            return refuse(QStringLiteral("no shop %1").arg(args[1]));
        db.exec("update shops set suspended = $2 where id = $1", {*shop, command == QLatin1String("suspend")});
        return 0;
    }
    if (command == QLatin1String("shops") && n == 1) {
        // The month is taken in Riyadh time, three hours ahead of UTC: at 22:00 UTC on 31 January
        // the row looked up is already that of 1 February. A shop with no row for the month shows
        // 0 through coalesce.
        PgResult r = db.exec(
            "select s.id, s.name, s.monthly_quota, s.rate_per_minute, "
            "coalesce((select used from monthly_usage u where u.shop_id = s.id and "
            "u.month = (date_trunc('month', now() at time zone 'Asia/Riyadh'))::date), 0), "
            "(select count(*) from access_keys k where k.shop_id = s.id and k.revoked_at is null), s.suspended "
            "from shops s order by s.id");
        // All values go into one arg call, which substitutes in a single pass, so a shop name
        // containing "%3" is printed as it stands.
        for (int i = 0; i < r.rows(); ++i)
            out(QStringLiteral("%1\t%2\tquota %3\trate %4/min\tused %5\tkeys %6%7")
                    .arg(r.text(i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3), r.text(i, 4), r.text(i, 5),
                         r.boolean(i, 6) ? QStringLiteral("\tsuspended") : QString()));
        return 0;
    }
    if (command == QLatin1String("publish-release") && n == 3) {
        // The limits are 1 MiB for the manifest and 1 GiB for the archive, which is held in memory
        // whole for hashing and for the insert.
        const auto manifestBytes = readFile(args[1], 1024 * 1024);
        const auto archive = readFile(args[2], qint64(1) << 30);
        if (!manifestBytes || !archive)
            return refuse(QStringLiteral("cannot read %1 or %2").arg(args[1], args[2]));
        const auto manifest = jsonObject(*manifestBytes);
        if (!manifest)
            return refuse(QStringLiteral("the manifest is not a JSON object"));
        // Only the last part of the path is compared and stored: builds/app.zip must appear in the
        // manifest as app.zip.
        const QString archiveName = QFileInfo(args[2]).fileName();
        if (const QString problem = manifestProblem(*manifest, *archive, archiveName); !problem.isEmpty())
            return refuse(problem);
        // The manifest is stored as the text that was read, not rebuilt from the parsed object, so
        // its key order and fields unknown here survive.
        db.exec("insert into releases (platform, version, manifest, file_name, sha256, archive) "
                "values ('windows', $1, $2, $3, $4, $5)",
                {manifest->value(QLatin1String("latest")).toString(), QString::fromUtf8(*manifestBytes), archiveName,
                 manifest->value(QLatin1String("windows")).toObject().value(QLatin1String("sha256")).toString(),
                 PgParam::bytes(*archive)});
        out(QStringLiteral("published %1").arg(manifest->value(QLatin1String("latest")).toString()));
        return 0;
    }
    if (command == QLatin1String("set-about") && n == 2) {
        const auto body = readFile(args[1], 1024 * 1024);
        if (!body)
            return refuse(QStringLiteral("cannot read %1").arg(args[1]));
        const auto object = jsonObject(*body);
        if (!object)
            return refuse(QStringLiteral("the about content is not a JSON object"));
        // The cashier takes the record only when every field it knows is text or null.
        for (const char *key : {"company", "app_name", "whatsapp", "email", "phone", "website", "hours", "privacy", "terms"}) {
            const QJsonValue v = object->value(QLatin1String(key));
            if (!v.isUndefined() && !v.isNull() && !v.isString())
                return refuse(QStringLiteral("\"%1\" is neither text nor null").arg(QLatin1String(key)));
        }
        // The content is a single row with id 1, so the first run inserts it and later runs
        // replace its body. The whole text is stored, including fields that the loop above does
        // not check.
        db.exec("insert into about_content (id, body) values (1, $1) on conflict (id) do update "
                "set body = excluded.body, updated_at = now()",
                {QString::fromUtf8(*body)});
        return 0;
    }
    if (command == QLatin1String("purge") && n <= 2) {
        const auto days = n == 2 ? number(args[1], 1) : std::optional<qint64>(30);
        if (!days)
            return refuse(QStringLiteral("purge [DAYS]: a whole number of days"));
        // Queued and sending messages keep their data, which the dispatcher still needs to send
        // them. The last condition skips rows that are already blank, so the count covers only
        // rows changed by this run.
        PgResult erased = db.exec("update messages set to_phone = null, params = null, document = null "
                                  "where created_at < now() - make_interval(days => $1) and state not in ('queued', 'sending') "
                                  "and (to_phone is not null or params is not null or document is not null)",
                                  {*days});
        // This goes by age alone, whatever the state. A 500-day-old sent message that still had
        // its phone counts in both totals.
        PgResult deleted = db.exec("delete from messages where created_at < now() - interval '400 days'");
        out(QStringLiteral("erased %1, deleted %2").arg(erased.affected()).arg(deleted.affected()));
        return 0;
    }
    std::fputs(kUsage, stderr);
    return 2;
}
