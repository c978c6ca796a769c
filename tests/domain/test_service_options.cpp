// Special service options: validity, printed lines and the stored form.
#include "domain/service_options.h"

#include <QTest>

// Checks what happens to a customer's picks, held as pairs of group and option: whether they are
// accepted, how they print, and how they survive storage as JSON. The checks show two levels of
// strictness. validSpecial refuses unknown or repeated groups, while printing skips what it does
// not know and reading turns unusable text into no picks. The rows of validity_data feed validity,
// which Qt Test runs once per row.
class TestServiceOptions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void validity_data()
    {
        QTest::addColumn<SpecialOptions>("special");
        QTest::addColumn<bool>("valid");
        QTest::newRow("none") << SpecialOptions{} << true;
        QTest::newRow("one per group") << SpecialOptions{{"starch", "none"}, {"bluing", "heavy"}, {"finish", "hang"}, {"shemagh", "square_mirzam"}} << true;
        QTest::newRow("unknown option") << SpecialOptions{{"starch", "medium"}} << false;
        QTest::newRow("option of another group") << SpecialOptions{{"finish", "light"}} << false;
        QTest::newRow("unknown group") << SpecialOptions{{"perfume", "none"}} << false;
        // Both picks are good on their own, so the refusal comes from the repeated group.
        QTest::newRow("group twice") << SpecialOptions{{"starch", "light"}, {"starch", "heavy"}} << false;
    }

    void validity()
    {
        QFETCH(SpecialOptions, special);
        QFETCH(bool, valid);
        QCOMPARE(validSpecial(special), valid);
    }

    void linesFollowTheGroupOrder()
    {
        // The picks name finish first, yet the starch line prints first.
        QCOMPARE(specialLines({{"finish", "hang"}, {"starch", "heavy"}}), QStringList({"نشاء ثقيل", "تعليق"}));
        QCOMPARE(specialLines({{"shemagh", "none"}}), QStringList({"الشماغ: بدون مرزام"}));
        QCOMPARE(specialLines({{"starch", "none"}}), QStringList({"بدون نشاء"}));
        // An unknown option and an unknown group leave no line, so bluing prints alone.
        QCOMPARE(specialLines({{"starch", "medium"}, {"bluing", "light"}, {"x", "y"}}), QStringList({"نيلة خفيفة"}));
        QCOMPARE(specialText({{"shemagh", "flipped"}, {"bluing", "none"}}), QStringLiteral("بدون نيلة • الشماغ: مقلوب"));
    }

    void storedForm()
    {
        QCOMPARE(specialToJson({}), QString());
        // The comparison above would also pass for an empty string, since Qt treats null and empty
        // as equal.
        QVERIFY(specialToJson({}).isNull());
        const SpecialOptions picked = {{"starch", "light"}, {"finish", "fold"}};
        QCOMPARE(specialToJson(picked), QStringLiteral("{\"starch\":\"light\",\"finish\":\"fold\"}"));
        const SpecialOptions back = specialFromJson(specialToJson(picked));
        // Comparing printed lines keeps this check independent of the order in which the pairs
        // come back.
        QCOMPARE(specialLines(back), specialLines(picked));
        // Tolerant reading.
        QCOMPARE(specialFromJson(QString()), SpecialOptions{});
        QCOMPARE(specialFromJson(QStringLiteral("not json")), SpecialOptions{});
        QCOMPARE(specialFromJson(QStringLiteral("[\"starch\"]")), SpecialOptions{});
        // A number is kept as its text. The extra parentheses stop the macro from splitting at the
        // commas inside the braces.
        QCOMPARE(specialFromJson(QStringLiteral("{\"starch\":1}")), (SpecialOptions{{"starch", "1"}}));
    }
};

QTEST_GUILESS_MAIN(TestServiceOptions)
#include "test_service_options.moc"
