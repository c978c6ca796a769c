#pragma once
// The scan page's backend. While it has a state it holds the listener's override,
// so every code the reader completes comes here instead of the floating message;
// codes typed into the page's field come here too (`handle` on Enter,
// `takeIfWhole` for the field's automatic submit). Each outcome goes at the top of
// the results; one that names an order is asked to be opened (`openOrder`).

#include "common/record_list_model.h"
#include "common/screen_backend.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

class ScanScreen : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    // Roles key, ok, message, time; newest first.
    Q_PROPERTY(RecordListModel *results READ results CONSTANT)

public:
    explicit ScanScreen(QObject *parent = nullptr);
    ~ScanScreen() override;

    RecordListModel *results() { return &results_; }

    // When the field's text, trimmed, is a whole code (10 ASCII digits or a tax
    // invoice QR), handles it and says so: the field is emptied without waiting
    // for Enter. Anything shorter (an order number) waits.
    Q_INVOKABLE bool takeIfWhole(const QString &text);
    // Interprets a code and records its outcome.
    Q_INVOKABLE void handle(const QString &code);

Q_SIGNALS:
    void openOrder(int orderId);

protected:
    void refresh() override;

private:
    RecordListModel results_{{"key", "ok", "message", "time"}, this};
    int nextKey_ = 0;
};
