#pragma once
// The keyboard-wedge reader anywhere in the window. ScannerListener sees every
// key press of the application before the focused control (an application event
// filter on the window's key events), feeds WedgeReader with the reported
// character, the physical key (platform::hidUsageOfNativeKey) and Caps Lock, and
// delivers each complete code: to the scan page while one is open (the override),
// otherwise to the scan service, whose outcome shows as a green or red floating
// message and may open an order's page (`openOrder`). Only an Enter that
// completes a code is kept from the focused control. The shell makes one, so
// nothing is captured during first-run setup.

#include "app/app_state.h"
#include "common/feedback.h"
#include "scanning/scan_service.h"
#include "scanning/wedge_reader.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QKeyEvent;
class QWindow;

// The scan service's outcome for a code; a database or business failure becomes
// a failed outcome with its Arabic text. Nothing for a code to ignore.
std::optional<ScanOutcome> interpretScan(AppState &state, const QString &code);

class ScannerListener : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(Feedback *feedback READ feedback WRITE setFeedback NOTIFY feedbackChanged)

public:
    static inline const QString kUnreadable = QStringLiteral(
        "تعذّرت قراءة الرمز. امسح الرمز مرة أخرى، وإن تكرر فتحقق من إعدادات الماسح (لغة الكيبورد إنجليزية)");

    explicit ScannerListener(QObject *parent = nullptr);
    ~ScannerListener() override;

    AppState *state() const { return state_; }
    void setState(AppState *state);
    Feedback *feedback() const { return feedback_; }
    void setFeedback(Feedback *feedback);

    // The scan page's slot: while `owner` holds it, every complete code goes to
    // `handler` and the listener shows nothing itself. A later owner replaces an
    // earlier one; clearing by anyone but the holder does nothing.
    static void setOverride(QObject *owner, std::function<void(const QString &)> handler);
    static void clearOverride(const QObject *owner);

    // One key-down of `window`; true when it is consumed. The event filter's work,
    // callable directly by a benchmark.
    bool keyPressed(QWindow *window, const QKeyEvent &event);

Q_SIGNALS:
    void stateChanged();
    void feedbackChanged();
    void openOrder(int orderId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply(const WedgeReader::Step &step);
    void submit(const QString &code);

    QPointer<AppState> state_;
    QPointer<Feedback> feedback_;
    WedgeReader reader_;
    QTimer completion_;
};
