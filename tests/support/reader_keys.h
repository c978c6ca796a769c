#pragma once
// The key presses a keyboard-wedge reader makes for a code, as the window gets
// them under X11: the character the active layout reports, Qt's key, the X key
// code of the physical key, Shift and Caps Lock. Written from the US keyboard's
// key codes and the Arabic (101) layout's characters, apart from the code under
// test. A reader types an upper-case letter with Shift, or, while Caps Lock is
// on, a lower-case one with Shift; each Shift comes as a key press of its own.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QList>
#include <QWindow>
#include <QString>

#include <Qt>

namespace readerkeys {

enum class Layout { Us, Arabic };

struct Key {
    QString text;
    int qtKey = Qt::Key_unknown;
    quint32 x11 = 0;
    bool shift = false;
    bool caps = false;
};

inline constexpr quint32 kShiftX11 = 50;
inline constexpr quint32 kEnterX11 = 36;

struct Position {
    quint32 x11;
    QString arabic;        // what the Arabic layout reports without Shift
    QString arabicShifted; // and with Shift
};

// The physical key of a code character on the US keyboard.
inline Position positionOf(QChar c)
{
    static const QString rows[3] = {QStringLiteral("qwertyuiop"), QStringLiteral("asdfghjkl"), QStringLiteral("zxcvbnm")};
    static const quint32 firsts[3] = {24, 38, 52};
    static const QStringList arabic[3] = {
        {"ض", "ص", "ث", "ق", "ف", "غ", "ع", "ه", "خ", "ح"},
        {"ش", "س", "ي", "ب", "ل", "ا", "ت", "ن", "م"},
        {"ئ", "ء", "ؤ", "ر", "لا", "ى", "ة"}};
    static const QStringList arabicShifted[3] = {
        {"\u064E", "\u064B", "\u064F", "\u064C", "لإ", "إ", "‘", "÷", "×", "؛"},
        {"\u0650", "\u064D", "]", "[", "لأ", "أ", "ـ", "،", "/"},
        {"~", "\u0652", "}", "{", "لآ", "آ", "'"}};
    const QChar lower = c.toLower();
    for (int r = 0; r < 3; ++r)
        if (const qsizetype i = rows[r].indexOf(lower); i >= 0)
            return {firsts[r] + quint32(i), arabic[r].at(i), arabicShifted[r].at(i)};
    if (c.isDigit()) {
        const int d = c.digitValue();
        const quint32 key = d == 0 ? 19 : 9 + quint32(d);
        return {key, QString(QChar(0x0660 + d)), QString()};
    }
    if (c == u'=' || c == u'+')
        return {21, QStringLiteral("="), QStringLiteral("+")};
    return {61, QStringLiteral("ظ"), QStringLiteral("؟")}; // "/"
}

// The presses for `code`, optionally ended by Enter.
inline QList<Key> keysFor(const QString &code, Layout layout, bool capsLock, bool enter)
{
    QList<Key> keys;
    for (const QChar c : code) {
        const Position p = positionOf(c);
        const bool letter = c.isLetter();
        const bool shift = letter ? (c.isUpper() != capsLock) : c == u'+';
        if (shift)
            keys.append({QString(), Qt::Key_Shift, kShiftX11, true, capsLock});
        Key k;
        k.x11 = p.x11;
        k.shift = shift;
        k.caps = capsLock;
        if (layout == Layout::Us) {
            k.text = c;
            k.qtKey = letter ? Qt::Key_A + (c.toUpper().unicode() - u'A') : c.unicode();
        } else {
            k.text = shift ? p.arabicShifted : p.arabic;
        }
        keys.append(k);
    }
    if (enter)
        keys.append({QStringLiteral("\r"), Qt::Key_Return, kEnterX11, false, capsLock});
    return keys;
}

// Sends the presses (and releases) to the window as the reader types them,
// moving the monotonic clock (microseconds) by `gapUs` before each.
inline void send(QWindow *window, const QList<Key> &keys, qint64 &monotonic, qint64 gapUs = 1000)
{
    for (const Key &k : keys) {
        monotonic += gapUs;
        const Qt::KeyboardModifiers mods = k.shift ? Qt::ShiftModifier : Qt::NoModifier;
        const quint32 native = (k.shift ? 0x1 : 0) | (k.caps ? 0x2 : 0);
        QKeyEvent down(QEvent::KeyPress, k.qtKey, mods, k.x11, 0, native, k.text);
        QCoreApplication::sendEvent(window, &down);
        QKeyEvent up(QEvent::KeyRelease, k.qtKey, mods, k.x11, 0, native, k.text);
        QCoreApplication::sendEvent(window, &up);
    }
}

} // namespace readerkeys
