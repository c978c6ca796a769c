#pragma once
// A keyboard-wedge barcode reader "types" the code it reads as a fast burst of
// key presses, usually ended by Enter. WedgeReader tells such a burst apart from
// a person typing and collects it into one code: a pause of more than 100 ms
// starts a new code, and 150 ms of quiet after the last character judges the
// code without an Enter. The reader types through the active keyboard layout,
// so a key whose reported character is not a code character (an Arabic letter,
// an Arabic-Indic digit) counts by its physical position instead.
//
// It only decides; the caller owns the key events, the completion timer and
// what is done with a code. Time comes from the injected monotonic clock.

#include "platform/clock.h"

#include <QString>

#include <optional>

// One key-down as the reader's keyboard reported it.
struct WedgeKey {
    enum class Kind { Other, Enter, Shift }; // Enter includes the keypad's Enter
    Kind kind = Kind::Other;
    QString text;      // the character the layout gave, if any
    int usage = 0;     // USB HID usage of the physical key; 0 when unknown
    bool shift = false;
    bool capsLock = false;
};

// The code character of the physical key: letters by Caps Lock and Shift (upper
// case when exactly one is on), the main row's digits without Shift, keypad
// digits always, "=" ("+" with Shift) and "/" without Shift. "" for any other.
QString base64CharForKey(int usage, bool capsLock, bool shift);

// A complete code: a scan token of exactly 10 ASCII digits, or a tax invoice's QR text.
bool completeScanCode(const QString &text);

class WedgeReader {
public:
    static constexpr qint64 kMaxGapUs = 100000;
    static constexpr int kCompletionMs = 150;
    // The shortest collected text worth telling the clerk it could not be read.
    static constexpr int kUnreadableLength = 25;

    struct Step {
        enum class Timer { Keep, Restart, Cancel };
        bool consumed = false;       // the key goes no further (only an Enter that completes a code)
        std::optional<QString> code; // a complete code to deliver now
        bool unreadable = false;     // tell the clerk the code could not be read
        Timer timer = Timer::Keep;   // what to do with the completion timer
    };

    explicit WedgeReader(MonotonicClock clock);

    // A key-down (not an auto-repeat). While an editable text field has the focus
    // the key belongs to the field: the collected text is dropped.
    Step keyDown(const WedgeKey &key, bool editableFocus);
    // The completion timer ran out.
    Step completionTimeout();

    QString collected() const { return buffer_; }

private:
    Step judge(bool clearAfterUnreadable);

    MonotonicClock clock_;
    QString buffer_;
    std::optional<qint64> lastKeyUs_;
};
