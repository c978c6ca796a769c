#pragma once
// The guided tour's machinery, apart from what it explains: a list of steps, each
// saying what it points at (a destination's entry, the scan button, "المزيد"; the
// window turns that into an item), its two texts and the page it shows; which step is current and how the clerk moves on;
// where the tip card goes beside the highlighted control; and the settings mark
// that the tour has been seen. The window builds the steps (Navigation::tourSteps)
// and measures the target; the overlay only draws what this decides.

#include "common/screen_backend.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The highlight around a target's on-screen rectangle: 8 more on every side; an
// empty target (not on screen) has none.
QRectF tourHighlight(const QRectF &target);

// Where the tip card's top-left corner goes in a window of `window`, for a card of
// `card` and the highlight (empty: none): centred without one; beside a narrow
// target that hugs a side of a window at least 700 wide, towards the middle;
// otherwise below it, or above when there is no room below; kept 12 inside the
// window. A card taller than the window allows starts at the top margin.
QPointF tourTipPosition(const QSizeF &window, const QSizeF &card, const QRectF &highlight);

// The widest the card may be in a window `windowWidth` wide.
double tourCardMaxWidth(double windowWidth);

class AppTour : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    // The shop has finished, skipped or declined the tour.
    Q_PROPERTY(bool seen READ seen NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY stepChanged)
    Q_PROPERTY(int index READ index NOTIFY stepChanged)
    Q_PROPERTY(int count READ count NOTIFY stepChanged)
    // What the current step points at; for a destination, the one of `page`.
    Q_PROPERTY(Anchor anchor READ anchor NOTIFY stepChanged)
    Q_PROPERTY(int page READ page NOTIFY stepChanged)
    Q_PROPERTY(QString title READ title NOTIFY stepChanged)
    Q_PROPERTY(QString body READ body NOTIFY stepChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY stepChanged)
    Q_PROPERTY(bool first READ first NOTIFY stepChanged)
    Q_PROPERTY(QString nextLabel READ nextLabel NOTIFY stepChanged)

    // What the overlay measures: its own size, the card's size, and the target's
    // rectangle in the overlay (empty when the target is not on screen).
    Q_PROPERTY(QSizeF viewSize READ viewSize WRITE setViewSize NOTIFY viewSizeChanged)
    Q_PROPERTY(QSizeF cardSize READ cardSize WRITE setCardSize NOTIFY placementChanged)
    Q_PROPERTY(QRectF targetRect READ targetRect WRITE setTargetRect NOTIFY placementChanged)
    // What it draws from them.
    Q_PROPERTY(QRectF highlight READ highlight NOTIFY placementChanged)
    Q_PROPERTY(bool hasHighlight READ hasHighlight NOTIFY placementChanged)
    Q_PROPERTY(QPointF tipPosition READ tipPosition NOTIFY placementChanged)
    Q_PROPERTY(double cardMaxWidth READ cardMaxWidth NOTIFY viewSizeChanged)

public:
    // What a step points at: the entry of the destination whose page it shows (on
    // the rail, or on the bottom bar), the scan button, or the bottom bar's
    // "المزيد", which holds the destinations the bar has no room for.
    enum Anchor { Destination, Scan, More };
    Q_ENUM(Anchor)

    struct Step {
        Anchor anchor = Destination;
        QString title;
        QString body;
        int page = -1; // the page to show first; -1 leaves the page as it is
    };

    using ScreenBackend::ScreenBackend;

    bool seen() const { return seen_; }
    bool running() const { return running_; }
    int index() const { return index_; }
    int count() const { return int(steps_.size()); }
    Anchor anchor() const { return current().anchor; }
    int page() const { return current().page; }
    QString title() const { return current().title; }
    QString body() const { return current().body; }
    QString counterText() const;
    bool first() const { return index_ == 0; }
    QString nextLabel() const;

    QSizeF viewSize() const { return view_; }
    void setViewSize(const QSizeF &size);
    QSizeF cardSize() const { return card_; }
    void setCardSize(const QSizeF &size);
    QRectF targetRect() const { return targetRect_; }
    void setTargetRect(const QRectF &rect);
    QRectF highlight() const { return tourHighlight(targetRect_); }
    bool hasHighlight() const { return !highlight().isEmpty(); }
    QPointF tipPosition() const { return tourTipPosition(view_, card_, highlight()); }
    double cardMaxWidth() const { return tourCardMaxWidth(view_.width()); }

    // Starts over the steps; none does nothing.
    void run(const QList<Step> &steps);
    // Below 0 nothing; a step makes it current; past the last ends the tour.
    Q_INVOKABLE void moveTo(int index);
    Q_INVOKABLE void next() { moveTo(index_ + 1); }
    Q_INVOKABLE void back() { moveTo(index_ - 1); }
    // Ends the tour at once, as the last step's "إنهاء" does.
    Q_INVOKABLE void skip();
    // The intro was declined: the tour counts as seen and no step is shown.
    Q_INVOKABLE void decline();

Q_SIGNALS:
    void stepChanged();
    void placementChanged();
    void viewSizeChanged();
    // A step became current; the window shows `page` first (when it is not -1).
    void entered(int page);
    // The tour ended by its last step or by "تخطي"; once per run.
    void finished();

protected:
    void refresh() override;

private:
    const Step &current() const;
    void markSeen();

    QList<Step> steps_;
    int index_ = 0;
    bool running_ = false;
    bool seen_ = false;
    QSizeF view_, card_;
    QRectF targetRect_;
};
