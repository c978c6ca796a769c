#pragma once
// The frame's navigation: the eight destinations, which of them is shown, and
// which layout the window width calls for. The frame's QML only draws this.

#include "shell/tour.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class Navigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY layoutChanged)
    Q_PROPERTY(Layout layout READ layout NOTIFY layoutChanged)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(int barIndex READ barIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(QVariantList destinations READ destinations CONSTANT)
    Q_PROPERTY(QVariantList barEntries READ barEntries CONSTANT)
    Q_PROPERTY(QVariantList moreDestinations READ moreDestinations CONSTANT)

public:
    enum Layout { BottomBar, CompactRail, ExtendedRail };
    Q_ENUM(Layout)

    static constexpr double kRailFrom = 840;
    static constexpr double kExtendedFrom = 1100;
    // The bottom bar holds destinations 0..3 and then "المزيد".
    static constexpr int kBarDestinations = 4;

    using QObject::QObject;

    static Layout layoutFor(double width);

    double windowWidth() const { return width_; }
    void setWindowWidth(double width);
    Layout layout() const { return layoutFor(width_); }

    int currentIndex() const { return index_; }
    void setCurrentIndex(int index);
    // The bar's selected entry: the destination itself below 4, "المزيد" (4) otherwise.
    int barIndex() const;

    // Each {index, label, icon}, in destination order.
    static QVariantList destinations();
    // The four first destinations and then the "المزيد" entry (index -1, position 4).
    static QVariantList barEntries();
    // Destinations 4, 5 and 6, offered by the "المزيد" sheet.
    static QVariantList moreDestinations();
    static int count();

    // The guided tour of the window: one step per destination and one for the
    // scan button (after "طلب جديد"). Each destination's step shows its page and
    // points at its entry; in the bottom-bar layout the last three point at
    // "المزيد", which holds them.
    static QList<AppTour::Step> tourSteps(bool wide);
    // Runs that tour on `tour`, for the layout of a window that is `wide` or not.
    Q_INVOKABLE static void runTour(AppTour *tour, bool wide);

Q_SIGNALS:
    void layoutChanged();
    void currentIndexChanged();

private:
    double width_ = 0;
    int index_ = 0;
};
