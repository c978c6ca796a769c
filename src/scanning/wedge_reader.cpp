#include "scanning/wedge_reader.h"

#include "platform/key_positions.h"
#include "tax/zatca_qr.h"

namespace {

bool isCodeChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'+' ||
           u == u'/' || u == u'=';
}

} // namespace

QString base64CharForKey(int usage, bool capsLock, bool shift)
{
    using namespace platform;
    if (usage >= HidUsage::a && usage < HidUsage::a + 26) {
        const QChar letter(u'a' + (usage - HidUsage::a));
        return capsLock != shift ? QString(letter.toUpper()) : QString(letter);
    }
    if (usage >= HidUsage::digit1 && usage < HidUsage::digit1 + 10)
        return shift ? QString() : QString(QChar(u'0' + (usage - HidUsage::digit1 + 1) % 10));
    if (usage >= HidUsage::keypad1 && usage < HidUsage::keypad1 + 10)
        return QString(QChar(u'0' + (usage - HidUsage::keypad1 + 1) % 10));
    if (usage == HidUsage::equals)
        return shift ? QStringLiteral("+") : QStringLiteral("=");
    if (usage == HidUsage::slash && !shift)
        return QStringLiteral("/");
    return QString();
}

bool completeScanCode(const QString &text)
{
    if (text.size() == 10) {
        bool digits = true;
        for (const QChar c : text)
            digits = digits && c.unicode() >= u'0' && c.unicode() <= u'9';
        if (digits)
            return true;
    }
    return looksLikeZatcaQr(text);
}

WedgeReader::WedgeReader(MonotonicClock clock) : clock_(std::move(clock)) {}

WedgeReader::Step WedgeReader::keyDown(const WedgeKey &key, bool editableFocus)
{
    if (editableFocus) {
        buffer_.clear();
        return {};
    }
    const qint64 now = clock_();
    if (!lastKeyUs_ || now - *lastKeyUs_ > kMaxGapUs)
        buffer_.clear();
    lastKeyUs_ = now;

    if (key.kind == WedgeKey::Kind::Enter) {
        Step step = judge(true);
        step.consumed = step.code.has_value();
        step.timer = Step::Timer::Cancel;
        return step;
    }
    QString c = key.text.size() == 1 && isCodeChar(key.text.at(0)) ? key.text : QString();
    // A letter or digit as reported wins (any Latin layout types the code right);
    // a reported symbol gives way to the key's own character, because another
    // layout puts code symbols on letter keys (the Arabic layout's Shift+L is "/").
    const QString physical = base64CharForKey(key.usage, key.capsLock, key.shift);
    if (!physical.isEmpty() && (c.isEmpty() || !c.at(0).isLetterOrNumber()))
        c = physical;
    if (!c.isEmpty()) {
        buffer_ += c;
        Step step;
        step.timer = Step::Timer::Restart;
        return step;
    }
    if (key.kind != WedgeKey::Kind::Shift)
        buffer_.clear(); // an arrow, Tab, Escape...: not part of a code
    return {};
}

WedgeReader::Step WedgeReader::completionTimeout()
{
    // Left as it is when unreadable: the next key, more than 100 ms later, drops it.
    return judge(false);
}

WedgeReader::Step WedgeReader::judge(bool clearAfterUnreadable)
{
    Step step;
    if (completeScanCode(buffer_)) {
        step.code = buffer_;
        buffer_.clear();
        return step;
    }
    step.unreadable = buffer_.size() >= kUnreadableLength;
    if (clearAfterUnreadable)
        buffer_.clear();
    return step;
}
