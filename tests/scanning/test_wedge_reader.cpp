// The keyboard-wedge reader's keys: where a key sits whatever the layout, what
// character a physical key gives, and how a burst of keys becomes one code (or
// nothing) by the gap between keys, Enter, the completion time and the focus.

#include "platform/key_positions.h"
#include "scanning/wedge_reader.h"
#include "support/reader_keys.h"

#include <QTest>

namespace {

// A 60-character text of code characters that is no tax invoice.
const QString kNotAQr = QStringLiteral("QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJz");

} // namespace

// The reader takes its time from nowUs, which feed() advances, so gaps between keys are exact and
// no test sleeps. nowUs is not reset between tests; only differences matter.
class TestWedgeReader : public QObject {
    Q_OBJECT

    qint64 nowUs = 0;

    // What one feed() produced in total: the codes delivered, how many steps were consumed or
    // reported unreadable, and whether the completion timer is still running.
    struct Fed {
        QStringList codes;
        int consumed = 0;
        int unreadable = 0;
        bool timerRunning = false;
    };

    // Feeds the keys `gapUs` apart, then the completion time when the timer was
    // left running, as the listener does.
    Fed feed(WedgeReader &reader, const QList<readerkeys::Key> &keys, qint64 gapUs, bool editable = false)
    {
        Fed fed;
        // Plays the listener's part for one step. A step that asks for neither Restart nor Cancel
        // leaves the timer as it was.
        auto take = [&](const WedgeReader::Step &s) {
            if (s.code)
                fed.codes << *s.code;
            fed.consumed += s.consumed;
            fed.unreadable += s.unreadable;
            if (s.timer == WedgeReader::Step::Timer::Restart)
                fed.timerRunning = true;
            else if (s.timer == WedgeReader::Step::Timer::Cancel)
                fed.timerRunning = false;
        };
        for (const readerkeys::Key &k : keys) {
            // The gap also comes before the first key, so a second feed() on the same reader
            // starts one gap after the first ended.
            nowUs += gapUs;
            WedgeKey key;
            // Only Return ends a code here and only Shift is told apart; an arrow, like a digit,
            // arrives as Other.
            key.kind = k.qtKey == Qt::Key_Return ? WedgeKey::Kind::Enter
                       : k.qtKey == Qt::Key_Shift ? WedgeKey::Kind::Shift
                                                  : WedgeKey::Kind::Other;
            key.text = k.text;
            // The simulated keys carry X11 codes, so every burst test also passes through the
            // position table checked in keyPositions.
            key.usage = platform::hidUsageOfX11KeyCode(k.x11);
            key.shift = k.shift;
            key.capsLock = k.caps;
            take(reader.keyDown(key, editable));
        }
        // Skipped when the last step cancelled the timer, so a code already finished is not
        // completed twice.
        if (fed.timerRunning) {
            nowUs += 150000; // the quiet that ends a code without Enter
            take(reader.completionTimeout());
        }
        return fed;
    }

private Q_SLOTS:
    // Both platforms must give the same HID usage for a key. In these rows the X11 code is the
    // scan code plus 8, for A 0x1E + 8 = 38, except for the keypad Enter.
    void keyPositions_data()
    {
        QTest::addColumn<uint>("x11");
        QTest::addColumn<uint>("windows");
        QTest::addColumn<int>("usage");
        QTest::newRow("A") << 38u << 0x1Eu << 0x04;
        QTest::newRow("Q") << 24u << 0x10u << 0x14;
        QTest::newRow("M") << 58u << 0x32u << 0x10;
        QTest::newRow("Z") << 52u << 0x2Cu << 0x1D;
        QTest::newRow("1") << 10u << 0x02u << 0x1E;
        QTest::newRow("0") << 19u << 0x0Bu << 0x27;
        QTest::newRow("=") << 21u << 0x0Du << 0x2E;
        QTest::newRow("/") << 61u << 0x35u << 0x38;
        QTest::newRow("Enter") << 36u << 0x1Cu << 0x28;
        // The main Enter's 0x1C with 0x100 added to mark the extended key; without that mark the
        // two Enter keys could not be told apart.
        QTest::newRow("keypad Enter") << 104u << 0x11Cu << 0x58;
        QTest::newRow("keypad 7") << 79u << 0x47u << 0x5F;
        QTest::newRow("keypad 0") << 90u << 0x52u << 0x62;
        QTest::newRow("right Shift") << 62u << 0x36u << 0xE5;
        // Usage 0 is the answer for a key that plays no part in a code.
        QTest::newRow("Tab: not a code key") << 23u << 0x0Fu << 0;
    }
    void keyPositions()
    {
        QFETCH(uint, x11);
        QFETCH(uint, windows);
        QFETCH(int, usage);
        QCOMPARE(platform::hidUsageOfX11KeyCode(x11), usage);
        QCOMPARE(platform::hidUsageOfWindowsScanCode(windows), usage);
    }

    // Only the Lock bit may decide. Num Lock is often on, and taking it for Caps Lock would swap
    // the case of every letter in a code.
    void capsLockFromTheXState()
    {
        QVERIFY(platform::capsLockInNativeModifiers(0x2));      // Lock
        QVERIFY(platform::capsLockInNativeModifiers(0x2 | 0x1)); // Lock and Shift
        QVERIFY(!platform::capsLockInNativeModifiers(0x1 | 0x10)); // Shift and Num Lock
    }

    // For letters Caps Lock and Shift cancel each other, so one alone gives a capital and both
    // give a small letter. An empty result means the key has no Base64 character in that state.
    void charactersOfKeys_data()
    {
        QTest::addColumn<int>("usage");
        QTest::addColumn<bool>("caps");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a") << 0x04 << false << false << "a";
        QTest::newRow("Shift: A") << 0x04 << false << true << "A";
        QTest::newRow("Caps Lock: Z") << 0x1D << true << false << "Z";
        QTest::newRow("Caps Lock and Shift: z") << 0x1D << true << true << "z";
        QTest::newRow("9") << 0x26 << false << false << "9";
        QTest::newRow("Shift on a digit: nothing") << 0x26 << false << true << "";
        // Keypad digits ignore Shift, unlike the digits of the top row.
        QTest::newRow("keypad 0 with Shift") << 0x62 << false << true << "0";
        QTest::newRow("=") << 0x2E << false << false << "=";
        // One key gives two Base64 characters, "=" plain and "+" with Shift.
        QTest::newRow("+") << 0x2E << false << true << "+";
        QTest::newRow("/") << 0x38 << false << false << "/";
        QTest::newRow("Shift on /: nothing") << 0x38 << false << true << "";
        QTest::newRow("Enter: nothing") << 0x28 << false << false << "";
    }
    void charactersOfKeys()
    {
        QFETCH(int, usage);
        QFETCH(bool, caps);
        QFETCH(bool, shift);
        QFETCH(QString, expected);
        QCOMPARE(base64CharForKey(usage, caps, shift), expected);
    }

    // Whole codes as a reader types them, in both layouts; what reaches the
    // caller and which keys are kept from the focused control.
    void bursts_data()
    {
        using readerkeys::Layout;
        // A consumed count of 1 with a ten-digit token means only the Enter was withheld: the
        // digits had already gone to the focused control, and the Enter must not press a button
        // there.
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("layout");
        QTest::addColumn<bool>("caps");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<qint64>("gapUs");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<int>("consumed");
        QTest::addColumn<int>("unreadable");
        const QString token = QStringLiteral("4829105736");
        QTest::newRow("token and Enter") << token << int(Layout::Us) << false << true << qint64(1000)
                                         << QStringList{token} << 1 << 0;
        // No Enter arrives, so the code comes from the completion timeout and there is no key to
        // consume.
        QTest::newRow("token without Enter") << token << int(Layout::Us) << false << false << qint64(1000)
                                             << QStringList{token} << 0 << 0;
        QTest::newRow("token through the Arabic layout") << token << int(Layout::Arabic) << false << true << qint64(1000)
                                                         << QStringList{token} << 1 << 0;
        // A token has exactly ten digits. Nine or eleven give no code, are not reported as
        // unreadable, and leave their Enter to the focused control.
        QTest::newRow("nine digits") << token.left(9) << int(Layout::Us) << false << true << qint64(1000)
                                     << QStringList{} << 0 << 0;
        QTest::newRow("eleven digits") << token + "1" << int(Layout::Us) << false << true << qint64(1000)
                                       << QStringList{} << 0 << 0;
        // Each key comes too late to join the one before, so the Enter never finds ten digits
        // together. With the next row this puts the limit at 100 ms or above, but below 150 ms.
        QTest::newRow("a person at 150 ms a key") << token << int(Layout::Us) << false << true << qint64(150000)
                                                  << QStringList{} << 0 << 0;
        QTest::newRow("100 ms apart is still one burst") << token << int(Layout::Us) << false << true << qint64(100000)
                                                         << QStringList{token} << 1 << 0;
        // Long enough to be a scan and not typing, so it is reported once as unreadable and not
        // silently dropped. Its Enter is still not consumed.
        QTest::newRow("long text that is no QR, with Enter") << kNotAQr << int(Layout::Us) << false << true
                                                             << qint64(1000) << QStringList{} << 0 << 1;
        // The same report has to come from the timeout when the reader sends no Enter.
        QTest::newRow("long text that is no QR, no Enter") << kNotAQr << int(Layout::Us) << false << false
                                                           << qint64(1000) << QStringList{} << 0 << 1;
    }
    void bursts()
    {
        QFETCH(QString, code);
        QFETCH(int, layout);
        QFETCH(bool, caps);
        QFETCH(bool, enter);
        QFETCH(qint64, gapUs);
        QFETCH(QStringList, codes);
        QFETCH(int, consumed);
        QFETCH(int, unreadable);
        // A new reader for each row, so keys left over from one burst cannot reach the next.
        WedgeReader reader([this] { return nowUs; });
        const Fed fed = feed(reader, readerkeys::keysFor(code, readerkeys::Layout(layout), caps, enter), gapUs);
        QCOMPARE(fed.codes, codes);
        QCOMPARE(fed.consumed, consumed);
        QCOMPARE(fed.unreadable, unreadable);
    }

    // A tax invoice's QR text through the Arabic layout, with and without Caps
    // Lock: Arabic letters and marks reported (Shift+L even reports "/"), the
    // physical keys give the text exactly.
    void taxQrThroughTheArabicLayout()
    {
        // A real invoice's QR: seller, VAT number, time, total and VAT in TLV, Base64.
        const QString qr = QStringLiteral(
            "ARfZhdi62LPZhNipINmE2YjZhdin2LHYpwIPMzEwMTIyMzkzNTAwMDAzAxQyMDI1LTEyLTA2VDA4OjQ2OjQwWgQFMTUuMDAFBDEuOTY=");
        // Checks the sample itself first: if it were not a complete code, the failures below would
        // say nothing about the layout.
        QVERIFY(completeScanCode(qr));
        // The text must contain the awkward keys, Shift+L and "=", or the loop would pass without
        // trying them.
        QVERIFY(qr.contains(u'L') && qr.contains(u'='));
        for (const bool caps : {false, true}) {
            WedgeReader reader([this] { return nowUs; });
            const Fed fed = feed(reader, readerkeys::keysFor(qr, readerkeys::Layout::Arabic, caps, true), 1000);
            QCOMPARE(fed.codes, QStringList{qr});
        }
    }

    // A reader presses Shift in the middle of a code to type capitals, so Shift must not end the
    // burst. Any other key that gives no code character shows that a person is typing.
    void shiftKeepsAndOtherKeysBreak()
    {
        const QString token = QStringLiteral("4829105736");
        WedgeReader reader([this] { return nowUs; });
        QList<readerkeys::Key> keys = readerkeys::keysFor(token, readerkeys::Layout::Us, false, true);
        // Placed after the first four digits, 4829; the token must still come out whole.
        keys.insert(4, {QString(), Qt::Key_Shift, readerkeys::kShiftX11, true, false});
        QCOMPARE(feed(reader, keys, 1000).codes, QStringList{token});

        keys = readerkeys::keysFor(token, readerkeys::Layout::Us, false, true);
        // At the same place an arrow parts 4829 from 105736, and neither piece has ten digits.
        keys.insert(4, {QString(), Qt::Key_Left, 113, false, false}); // an arrow
        // The same reader is used again, so this also relies on the first token's Enter having
        // left nothing collected.
        QCOMPARE(feed(reader, keys, 1000).codes, QStringList{});
    }

    // While a text field has the focus the keys are the field's: nothing is
    // collected, nothing consumed.
    void editableFocusTakesTheKeys()
    {
        // The same keys and gap give a code in bursts, so the focus is the only thing that
        // differs.
        WedgeReader reader([this] { return nowUs; });
        const Fed fed =
            feed(reader, readerkeys::keysFor(QStringLiteral("4829105736"), readerkeys::Layout::Us, false, true), 1000, true);
        QCOMPARE(fed.codes, QStringList{});
        QCOMPARE(fed.consumed, 0);
        // Digits typed into the field must not be kept either, or they could join keys that arrive
        // later.
        QVERIFY(reader.collected().isEmpty());
    }
};

// The reader is fed plain WedgeKey values, not window events, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestWedgeReader)
#include "test_wedge_reader.moc"
