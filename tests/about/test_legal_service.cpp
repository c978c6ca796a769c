// The about and legal content: reading the record, the built-in texts and their
// structure, filling placeholders, and fetching from the service without ever
// losing the last good copy.
#include "about/legal_service.h"
#include "vocabulary/settings.h"
#include "support/relay_fixture.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// The two kinds of bad input end differently here. Text that is no JSON object, a top-level array
// included, parses to an empty object, and so gives the built-in contacts. An object that fromJson
// refuses becomes a default About, whose whatsapp and phone are empty, so a test expecting the
// support numbers fails on it.
About fromText(const QByteArray &json)
{
    return About::fromJson(QJsonDocument::fromJson(json).object()).value_or(About());
}

// The section headings of a policy text, as the page styles them.
QStringList headings(const QString &text)
{
    // A heading is a line that starts with digits and a closing bracket, so "11) ..." counts,
    // while a number later in the line does not. The pattern is static and is compiled once.
    static const QRegularExpression heading(QStringLiteral("^[0-9]+\\)"));
    QStringList out;
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (heading.match(line).hasMatch())
            out << line;
    return out;
}

} // namespace

class TestLegalService : public QObject {
    Q_OBJECT

    std::unique_ptr<RelayFixture> fx;

    // The service is taken from the application state, so what it stores lands in the same engine
    // that stored() reads.
    LegalService &legal() { return fx->app.state.legalService(); }
    // An empty optional means the settings table has no such row, which differs from a row holding
    // empty text.
    std::optional<QString> stored() { return fx->app.engine().setting(SettingKey::aboutJson); }

    std::optional<About> fetchNow() { return RelayFixture::resultOf(legal().fetch()); }

private Q_SLOTS:
    void init()
    {
        // QtTest runs init and cleanup around every data row, so no row sees the settings or
        // queued answers of another. A failed check in init skips the test function for that row.
        fx = std::make_unique<RelayFixture>();
        QVERIFY(fx->listening);
    }

    void cleanup() { fx.reset(); }

    void anEmptyObjectKeepsTheBuiltInContacts()
    {
        const About a = fromText("{}");
        const About builtIn = About::builtIn();
        QCOMPARE(a.company, QString());
        QCOMPARE(a.appName, QString());
        QCOMPARE(a.email, QString());
        QCOMPARE(a.website, QString());
        QCOMPARE(a.hours, QString());
        // Contacts fall into two groups: whatsapp and phone take the support numbers when missing,
        // while company, app name, email, website and hours stay empty and get their substitutes
        // only in fill().
        QCOMPARE(a.whatsapp, kSupportWhatsapp);
        QCOMPARE(a.phone, kSupportPhone);
        QCOMPARE(a.privacy, builtIn.privacy);
        QCOMPARE(a.terms, builtIn.terms);
        // Comparing whole records also covers fields that the lines above do not name.
        QCOMPARE(a, builtIn);
    }

    void valuesAreTrimmedAndBlanksFallBack_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        const QString builtInPrivacy = builtInPrivacyText();
        QTest::newRow("whatsapp of spaces") << QByteArray(R"({"whatsapp":"   "})") << "whatsapp" << kSupportWhatsapp;
        QTest::newRow("whatsapp null") << QByteArray(R"({"whatsapp":null})") << "whatsapp" << kSupportWhatsapp;
        QTest::newRow("whatsapp set") << QByteArray(R"({"whatsapp":" 966511111111 "})") << "whatsapp" << "966511111111";
        QTest::newRow("phone of spaces") << QByteArray(R"({"phone":" "})") << "phone" << kSupportPhone;
        QTest::newRow("email of spaces") << QByteArray(R"({"email":"   "})") << "email" << "";
        QTest::newRow("email set") << QByteArray(R"({"email":" help@lumara.sa "})") << "email" << "help@lumara.sa";
        QTest::newRow("company trimmed") << QByteArray(R"({"company":"  لومارا  "})") << "company" << QStringLiteral("لومارا");
        // In a raw string the \n stays a JSON escape, so the parser turns it into real newlines. A
        // text of newlines and spaces is blank after trimming and gives way to the built-in
        // policy.
        QTest::newRow("privacy blank") << QByteArray(R"({"privacy":"\n \n"})") << "privacy" << builtInPrivacy;
        // The doubled backslash hands JSON its own \n escape. Trimming takes the outer spaces and
        // leaves the inner newline, which the page needs to tell the title from the first heading.
        QTest::newRow("terms set") << QByteArray("{\"terms\":\"  شروط\\n1) أولاً  \"}") << "terms"
                                   << QStringLiteral("شروط\n1) أولاً");
        // An array under an unknown key does no harm, whereas a value of the wrong kind under a
        // known key makes the whole record unusable, as the load test shows.
        QTest::newRow("unknown keys ignored") << QByteArray(R"({"extra":[1,2],"hours":"9-5"})") << "hours" << "9-5";
    }

    void valuesAreTrimmedAndBlanksFallBack()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, field);
        QFETCH(QString, value);
        const About a = fromText(json);
        // The lookup returns an empty string for a name missing from this table. A misspelt field
        // in a row expecting "" would therefore pass unnoticed, so new row names must match these
        // keys.
        const QHash<QString, QString> fields = {{"whatsapp", a.whatsapp}, {"phone", a.phone}, {"email", a.email},
                                                {"company", a.company},   {"privacy", a.privacy}, {"terms", a.terms},
                                                {"hours", a.hours}};
        QCOMPARE(fields.value(field), value);
    }

    void loadFallsBackOnAnythingUnusable_data()
    {
        QTest::addColumn<QVariant>("stored"); // null: no row
        QTest::addColumn<QString>("company");
        QTest::newRow("no row") << QVariant() << "";
        QTest::newRow("empty") << QVariant("") << "";
        QTest::newRow("not json") << QVariant("{company") << "";
        QTest::newRow("array") << QVariant(R"([{"company":"x"}])") << "";
        // One wrong value discards the record as a whole: company "x" is good text, yet the
        // expected company is empty, because the number in phone rejects it too.
        QTest::newRow("number where text belongs") << QVariant(R"({"company":"x","phone":5})") << "";
        QTest::newRow("object where text belongs") << QVariant(R"({"company":{"name":"x"}})") << "";
        QTest::newRow("good") << QVariant(R"({"company":"مؤسسة"})") << QStringLiteral("مؤسسة");
    }

    void loadFallsBackOnAnythingUnusable()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, company);
        // A null variant stands for a missing row. The "empty" row carries an empty string, which
        // is not null, so it does write a setting and tests that separate case.
        if (!stored.isNull())
            fx->app.engine().setSetting(SettingKey::aboutJson, stored.toString());
        const About a = legal().load();
        QCOMPARE(a.company, company);
        QCOMPARE(a.whatsapp, kSupportWhatsapp);
        QCOMPARE(a.privacy, builtInPrivacyText());
    }

    void fillReplacesEveryPlaceholder_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("filled");
        const QString text = "{{company}}|{{app}}|{{email}}|{{whatsapp}}|{{phone}}|{{website}}|{{company}}";
        // Empty whatsapp and phone in the JSON count as missing and become the support numbers.
        // The plus sign is added by fill() and is not part of the stored number. Unset company and
        // app have names to fall back on, email and website show a dash, and company stands twice
        // to prove that repeats are replaced as well.
        QTest::newRow("nothing set") << QByteArray(R"({"whatsapp":"","phone":""})")
                                     << QStringLiteral("لومارا|لومارا للمغاسل|—|+%1|%2|—|لومارا")
                                            .arg(kSupportWhatsapp, kSupportPhone);
        QTest::newRow("everything set")
            << QByteArray(R"({"company":"مؤسسة س","app_name":"كاشير س","email":"a@b.sa","whatsapp":"966522222222",)"
                          R"("phone":"0112223333","website":"lumara.sa"})")
            << QStringLiteral("مؤسسة س|كاشير س|a@b.sa|+966522222222|0112223333|lumara.sa|مؤسسة س");
    }

    void fillReplacesEveryPlaceholder()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, filled);
        QCOMPARE(fromText(json).fill("{{company}}|{{app}}|{{email}}|{{whatsapp}}|{{phone}}|{{website}}|{{company}}"),
                 filled);
        // A default About skips fromJson and so has no support numbers. Its empty whatsapp must
        // give a bare dash, not a plus sign followed by nothing.
        About blank;
        QCOMPARE(blank.fill("{{whatsapp}} {{phone}}"), QStringLiteral("— —"));
    }

    void builtInTextsHaveTheirStructure_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("sections");
        QTest::addColumn<QStringList>("introNames");
        QTest::addColumn<QStringList>("contact");
        QTest::newRow("privacy") << builtInPrivacyText() << QStringLiteral("سياسة الخصوصية") << 11
                                 << QStringList{"{{company}}", "{{app}}"}
                                 << QStringList{"{{company}}", "{{email}}", "{{whatsapp}}"};
        QTest::newRow("terms") << builtInTermsText() << QStringLiteral("الشروط والأحكام") << 13
                               << QStringList{"{{app}}", "{{company}}"}
                               << QStringList{"{{company}}", "{{email}}", "{{whatsapp}}", "{{phone}}"};
    }

    void builtInTextsHaveTheirStructure()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(int, sections);
        QFETCH(QStringList, introNames);
        QFETCH(QStringList, contact);
        // The fixed layout is title, date, blank line, introduction, so the checks below go by
        // line index, and the placeholders in introNames must stand in the fourth line itself.
        const QStringList lines = text.split(QLatin1Char('\n'));
        QCOMPARE(lines[0], title);
        // Only the shape of the date is checked, four digits, two and two, so a new revision date
        // needs no change here.
        QVERIFY(QRegularExpression(QStringLiteral("^آخر تحديث: \\d{4}-\\d{2}-\\d{2}$")).match(lines[1]).hasMatch());
        QCOMPARE(lines[2], QString());
        for (const QString &name : introNames)
            QVERIFY2(lines[3].contains(name), qPrintable(name));
        const QStringList heads = headings(text);
        QCOMPARE(heads.size(), sections);
        // Headings must count up from 1 without a gap: index 0 has to start with "1)" and, for the
        // privacy text, index 10 with "11)".
        for (int i = 0; i < sections; ++i)
            QVERIFY2(heads[i].startsWith(QString::number(i + 1) + ')'), qPrintable(heads[i]));
        // The last section is the contact line.
        const QString lastSection = text.mid(text.indexOf(heads.last()));
        // The text searched runs from the last heading to the end, so a placeholder that occurs
        // only in an earlier section does not count.
        for (const QString &placeholder : contact)
            QVERIFY2(lastSection.contains(placeholder), qPrintable(placeholder));
        // Filled for display, nothing of the template remains.
        QVERIFY(!About::builtIn().fill(text).contains(QLatin1String("{{")));
    }

    void fetchStoresTheBodyAsItCame()
    {
        // The odd spacing and the line break are deliberate: parsing and writing the JSON again
        // would change them, so the comparison with stored() proves that the received bytes are
        // kept.
        const QByteArray body = "{ \"company\" : \"لومارا\",\n \"email\": \"help@lumara.sa\" }";
        fx->relay.enqueue("/about", 200, body);
        const auto a = fetchNow();
        QVERIFY(a);
        QCOMPARE(a->company, QStringLiteral("لومارا"));
        QCOMPARE(a->email, QStringLiteral("help@lumara.sa"));
        QCOMPARE(stored(), QString::fromUtf8(body));
        // Reading back from the setting must give the same record that the fetch returned.
        QCOMPARE(legal().load(), *a);
        // A plain GET, without the installation's headers.
        QCOMPARE(fx->requestCount(), 1);
        QCOMPARE(fx->relay.requests[0].method + ' ' + fx->relay.requests[0].target, QByteArray("GET /about"));
        QVERIFY(!fx->relay.requests[0].hasHeader(kAccessKeyHeader));
        QVERIFY(!fx->relay.requests[0].hasHeader(kDeviceIdHeader));
    }

    void aFailedFetchKeepsTheStoredCopy_data()
    {
        QTest::addColumn<int>("status"); // -1: no answer in time
        QTest::addColumn<QByteArray>("body");
        // The body would be a good record, so it is the status alone that must cause the refusal.
        QTest::newRow("not found") << 404 << QByteArray(R"({"company":"new"})");
        QTest::newRow("not json") << 200 << QByteArray("<html>");
        QTest::newRow("array") << 200 << QByteArray(R"([{"company":"new"}])");
        // The byte C3 opens a two-byte UTF-8 sequence, but a quote follows it, so the body cannot
        // be decoded.
        QTest::newRow("not utf-8") << 200 << QByteArray("{\"company\":\"\xc3\"}");
        QTest::newRow("wrong kind of value") << 200 << QByteArray(R"({"company":"new","hours":9})");
        QTest::newRow("no answer") << -1 << QByteArray();
    }

    void aFailedFetchKeepsTheStoredCopy()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        const QString good = R"({"company":"قديم"})";
        fx->app.engine().setSetting(SettingKey::aboutJson, good);
        // The old record is shown before the refresh starts, so the same comparison afterwards
        // proves that the failure left it in place.
        QCOMPARE(fx->app.state.about().company, QStringLiteral("قديم"));
        // The unanswered request is scripted with a usable status and body, so only the missing
        // answer can make this fetch fail.
        if (status < 0)
            fx->relay.enqueue("/about", ScriptedResponse{200, "{}", 0, true});
        else
            fx->relay.enqueue("/about", status, body);
        QSignalSpy changed(&fx->app.state, &AppState::changed);
        // A true result means that the refresh came to its end, not that it brought a record: here
        // it is true for failures as well.
        QVERIFY(fx->refreshAboutNow());
        QCOMPARE(stored(), good);
        QCOMPARE(fx->app.state.about().company, QStringLiteral("قديم"));
        QCOMPARE(changed.size(), 0);
    }

    void aRefreshReplacesTheShownRecord()
    {
        fx->relay.enqueue("/about", 200, R"({"company":"جديد"})");
        // With nothing stored, the state shows the built-in record. The spy is created after this
        // read and so counts the refresh alone.
        QCOMPARE(fx->app.state.about(), About::builtIn());
        QSignalSpy changed(&fx->app.state, &AppState::changed);
        QVERIFY(fx->refreshAboutNow());
        QCOMPARE(fx->app.state.about().company, QStringLiteral("جديد"));
        QCOMPARE(changed.size(), 1);
    }

    void anUnsafeAddressFetchesNothing()
    {
        fx->app.engine().setSetting(SettingKey::relayUrl, "http://relay.example.sa");
        // The plain http address gives an empty result, and the zero count below shows that the
        // fixture's own relay was not asked instead.
        QVERIFY(!fetchNow());
        QCOMPARE(fx->requestCount(), 0);
    }
};

// The guiless main provides a core application, whose event loop the network replies need, without
// a display. The moc include after it is required because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TestLegalService)
#include "test_legal_service.moc"
