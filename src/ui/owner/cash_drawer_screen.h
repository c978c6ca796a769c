#pragma once
// "الصندوق": whether the drawer is open and since when, and the closed shifts
// (each opens its Z report again, never to be changed).

#include "common/record_list_model.h"
#include "common/screen_backend.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

class CashDrawerScreen : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY changed)
    // "الصندوق مفتوح منذ …" or "الصندوق مغلق".
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    // Roles shiftNo, title, subtitle, differenceText, alert.
    Q_PROPERTY(RecordListModel *closings READ closings CONSTANT)

public:
    using ScreenBackend::ScreenBackend;

    bool isOpen() const { return open_; }
    QString headline() const { return headline_; }
    QString detail() const { return detail_; }
    RecordListModel *closings() { return &closings_; }

protected:
    void refresh() override;

private:
    bool open_ = false;
    QString headline_, detail_;
    RecordListModel closings_{{"shiftNo", "title", "subtitle", "differenceText", "alert"}, this};
};
