/*
 * Walks the clerk through a list of steps and computes where the tip card goes. Entering a step
 * drops the old target rectangle and signals the page to show; the rectangle set afterwards drives
 * the highlight, and the highlight together with the view and card sizes drives the card's
 * position. Running past the last step, skipping and declining all lead to the same settings mark,
 * which refresh reads back.
 */
#include "shell/tour.h"

#include "domain/engine.h"
#include "vocabulary/settings.h"

#include <QVariantMap>

#include <algorithm>

namespace {

constexpr double kGrow = 8;
constexpr double kGap = 14;
constexpr double kMargin = 12;
constexpr double kCardWidth = 330;

// The card goes beside a target narrower than this that lies within kSideBand of
// a side of a window at least kBesideFrom wide (the side rail).
constexpr double kNarrowTarget = 260;
constexpr double kSideBand = 160;
constexpr double kBesideFrom = 700;

double clampTo(double v, double low, double high)
{
    // std::clamp is undefined when high is below low, which happens once the card and its margins
    // outgrow the window; the low margin wins then.
    return high < low ? low : std::clamp(v, low, high);
}

} // namespace

QRectF tourHighlight(const QRectF &target)
{
    if (target.isEmpty())
        return {};
    return target.adjusted(-kGrow, -kGrow, kGrow, kGrow);
}

QPointF tourTipPosition(const QSizeF &window, const QSizeF &card, const QRectF &highlight)
{
    const double W = window.width(), H = window.height(), w = card.width(), h = card.height();
    if (highlight.isEmpty())
        return {(W - w) / 2, (H - h) / 2};
    double x = 0, y = 0;
    const bool hugsSide = highlight.left() < kSideBand || highlight.right() > W - kSideBand;
    if (highlight.width() < kNarrowTarget && hugsSide && W >= kBesideFrom) {
        // In a 1000x700 window, a 330x200 card for a highlight spanning x 900 to 980 and y 100 to
        // 150 gets x = 900 - 14 - 330 = 556 and y = 125 - 100 = 25.
        x = highlight.center().x() > W / 2 ? highlight.left() - kGap - w : highlight.right() + kGap;
        y = highlight.center().y() - h / 2;
    } else {
        y = highlight.bottom() + kGap;
        if (y + h + kMargin > H)
            y = highlight.top() - kGap - h;
        x = highlight.center().x() - w / 2;
    }
    return {clampTo(x, kMargin, W - w - kMargin), clampTo(y, kMargin, H - h - kMargin)};
}

double tourCardMaxWidth(double windowWidth)
{
    // The cap takes effect below 362: a 360 wide window gives 328, while 370 still gives the full
    // 330.
    return windowWidth < 380 ? std::min(kCardWidth, windowWidth - 32) : kCardWidth;
}

QString AppTour::counterText() const
{
    return running_ ? QStringLiteral("%1/%2").arg(index_ + 1).arg(count()) : QString();
}

QString AppTour::nextLabel() const
{
    return index_ + 1 >= count() ? QStringLiteral("إنهاء") : QStringLiteral("التالي");
}

const AppTour::Step &AppTour::current() const
{
    static const Step none;
    return running_ && index_ < steps_.size() ? steps_.at(index_) : none;
}

void AppTour::setViewSize(const QSizeF &size)
{
    if (size == view_)
        return;
    view_ = size;
    Q_EMIT viewSizeChanged();
    Q_EMIT placementChanged();
}

void AppTour::setCardSize(const QSizeF &size)
{
    if (size == card_)
        return;
    card_ = size;
    Q_EMIT placementChanged();
}

void AppTour::setTargetRect(const QRectF &rect)
{
    if (rect == targetRect_)
        return;
    targetRect_ = rect;
    Q_EMIT placementChanged();
}

void AppTour::run(const QList<Step> &steps)
{
    if (steps.isEmpty())
        return;
    steps_ = steps;
    running_ = true;
    index_ = -1;
    moveTo(0);
}

void AppTour::moveTo(int index)
{
    if (!running_ || index < 0)
        return;
    // next() on the last step arrives here, with index 2 of 3 steps becoming 3, and so ends the
    // tour.
    if (index >= count()) {
        skip();
        return;
    }
    index_ = index;
    // The old target's rectangle is not this step's: no hole until it is measured.
    setTargetRect({});
    Q_EMIT stepChanged();
    Q_EMIT entered(steps_.at(index).page);
}

void AppTour::skip()
{
    // Keeps finished() to one emission per run, even if the tour is ended twice.
    if (!running_)
        return;
    running_ = false;
    steps_.clear();
    index_ = 0;
    setTargetRect({});
    Q_EMIT stepChanged();
    markSeen();
    Q_EMIT finished();
}

void AppTour::decline()
{
    markSeen();
}

void AppTour::markSeen()
{
    if (!state())
        return;
    // No page shows this mark: the tap that ends the tour costs one settings write.
    if (!writeQuietly([&] { state()->engine().setSetting(SettingKey::tourDone, QStringLiteral("1")); }))
        return;
    seen_ = true;
    Q_EMIT changed();
}

void AppTour::refresh()
{
    Engine &engine = state()->engine();
    // A failed read counts as not seen.
    seen_ = guard([&] { return engine.setting(SettingKey::tourDone) == QStringLiteral("1"); }, false);
}
