#include "exports/table_pdf.h"

#include "exports/whole_file.h"
#include "printing/fonts.h"
#include "printing/invoice_pdf.h"
#include "vocabulary/vocabulary.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextOption>

#include <algorithm>

namespace {

using K = ExportColumn::Kind;

// Painter units are points (the writer at 72 dpi).
constexpr double kMargin = 36;
// The table's font: the largest size whose columns fit the width, in steps
// down to the smallest that still reads well on paper.
constexpr double kLargest = 10;
constexpr double kSmallest = 6.5;
constexpr double kStep = 0.5;
constexpr double kRowHeight = 1.6; // times the table's size
constexpr double kPadding = 4;     // either side of a cell's text
constexpr double kShopSize = 16;
constexpr double kTitleSize = 13;
constexpr double kHeadingSize = 10;
constexpr double kFooterSize = 8.5;
constexpr double kLineHeight = 1.5; // of the lines above the table and the foot
constexpr double kBelowHeading = 12;
const QColor kTitleFill(0xEC, 0xEC, 0xEC);
const QColor kHairline(0xC4, 0xC4, 0xC4);
const QColor kFooterColour(0x55, 0x55, 0x55);


bool readsLeftToRight(K kind)
{
    return kind != K::Text;
}

// A cell as the page shows it: amounts as the invoices write them ("12",
// "12.50", "-4"), times as the screens do.
QString cellText(const ExportColumn &column, const QVariant &value)
{
    if (value.isNull())
        return QString();
    switch (column.kind) {
    case K::Money:
        return money(value.toLongLong(), false);
    case K::Integer:
        return QString::number(value.toLongLong());
    case K::Time:
        return dateTime(value.toLongLong());
    case K::Text:
        break;
    }
    return keepWrittenOrder(value.toString());
}

// An amount without halalas stands left of where the decimals would be, so the
// whole riyals of a column stay in line: "12" above "7.50".
double decimalsRoom(const ExportColumn &column, const QString &text, const QFontMetricsF &metrics)
{
    if (column.kind != K::Money || text.isEmpty() || text.contains(QLatin1Char('.')))
        return 0;
    return metrics.horizontalAdvance(QStringLiteral(".00"));
}

// How the table sits on the pages.
struct Grid {
    double size = kLargest;
    QList<double> widths; // by column; the first stands at the right edge
    double rowHeight = 0;
    bool totalsLast = false;
};

Grid fitColumns(const ExportTable &table, const QList<QStringList> &cells, bool totalsLast, const QPaintDevice *device,
                double room)
{
    Grid grid;
    grid.totalsLast = totalsLast;
    const qsizetype columns = table.columns.size();
    double total = 0;
    for (double size = kLargest;; size -= kStep) {
        grid.size = size;
        const QFontMetricsF plain(cairoFont(size, false), device), bold(cairoFont(size, true), device);
        grid.widths = QList<double>(columns, 0.0);
        for (qsizetype c = 0; c < columns; ++c)
            grid.widths[c] = bold.horizontalAdvance(table.columns[c].title);
        for (qsizetype r = 0; r < cells.size(); ++r) {
            const QFontMetricsF &metrics = totalsLast && r == cells.size() - 1 ? bold : plain;
            for (qsizetype c = 0; c < columns; ++c) {
                const QString &text = cells[r][c];
                grid.widths[c] = std::max(grid.widths[c], metrics.horizontalAdvance(text)
                                                              + decimalsRoom(table.columns[c], text, metrics));
            }
        }
        total = 0;
        for (double &w : grid.widths)
            total += (w += 2 * kPadding);
        if (total <= room || size - kStep < kSmallest)
            break;
    }
    grid.rowHeight = kRowHeight * grid.size;
    if (total <= 0)
        return grid;
    if (total < room) {
        // The spare width shared out, so the table spans the page.
        for (double &w : grid.widths)
            w += (room - total) / double(columns);
    } else {
        // Too wide even in the smallest size: every column narrowed alike, and
        // what still does not fit is cut short with an ellipsis when drawn.
        for (double &w : grid.widths)
            w *= room / total;
    }
    return grid;
}

// One line of text in `box`, its baseline placed where the font's ascent and
// descent divide the box's height, so Cairo's tall line spacing never pushes
// rows apart. Text too long for the box ends in an ellipsis.
void drawLine(QPainter &painter, const QRectF &box, const QString &text, Qt::Alignment align, bool leftToRight)
{
    const QFontMetricsF metrics(painter.font(), painter.device());
    const double ascent = metrics.ascent(), descent = metrics.descent();
    const double baseline = box.top() + box.height() * ascent / (ascent + descent);
    QString shown = text;
    if (metrics.horizontalAdvance(shown) > box.width() + 0.01)
        shown = metrics.elidedText(text, Qt::ElideRight, box.width());
    QTextOption option(align | Qt::AlignAbsolute | Qt::AlignTop);
    option.setTextDirection(leftToRight ? Qt::LeftToRight : Qt::RightToLeft);
    option.setWrapMode(QTextOption::NoWrap);
    painter.drawText(QRectF(box.left(), baseline - ascent, box.width(), ascent + descent), shown, option);
}

// Lines above the table, centred, wrapped when longer than the page is wide.
double drawCentred(QPainter &painter, double y, double left, double width, const QString &text, double size, bool bold,
                   bool draw)
{
    painter.setFont(cairoFont(size, bold));
    const QFontMetricsF metrics(painter.font(), painter.device());
    // The direction set here rather than by a leading mark: the marks are not in
    // Cairo, and each one would bring a fallback font into the file.
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextForceRightToLeft;
    const QString shown = keepWrittenOrder(text);
    const double height =
        std::max(metrics.boundingRect(QRectF(left, y, width, 1e6), flags, shown).height(), kLineHeight * size);
    if (draw)
        painter.drawText(QRectF(left, y, width, height), flags, shown);
    return height;
}

} // namespace

QByteArray tablePdf(const ExportTable &table, const QString &shopName, const QString &title, const QStringList &heading,
                    const std::function<bool()> &keepGoing)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    preparePdfWriter(writer, title, QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Portrait);
    const QSizeF page = writer.pageLayout().fullRectPoints().size();
    const double left = kMargin, right = page.width() - kMargin, room = right - left;

    QList<QStringList> cells;
    cells.reserve(table.rows.size());
    for (const QVariantList &row : table.rows) {
        QStringList texts;
        for (qsizetype c = 0; c < table.columns.size(); ++c)
            texts << cellText(table.columns[c], row.value(c));
        cells << texts;
    }
    // The VAT table ends with its totals under this name.
    const bool totalsLast =
        !table.rows.isEmpty() && table.rows.last().value(0).toString() == QStringLiteral("الإجمالي");
    const Grid grid = fitColumns(table, cells, totalsLast, &writer, room);

    QPainter painter(&writer);
    painter.setLayoutDirection(Qt::RightToLeft);

    // The first page's opening, measured once before anything is drawn.
    auto opening = [&](double top, bool draw) {
        double y = top + drawCentred(painter, top, left, room, shopName, kShopSize, true, draw);
        y += drawCentred(painter, y, left, room, title, kTitleSize, true, draw);
        for (const QString &line : heading)
            y += drawCentred(painter, y, left, room, line, kHeadingSize, false, draw);
        return y + kBelowHeading - top;
    };

    // The pages worked out before any is drawn, so each foot knows how many there are.
    const double footHeight = kLineHeight * kFooterSize;
    const double bottom = page.height() - kMargin - footHeight - kFooterSize;
    QList<qsizetype> pageStarts{0};
    double y = kMargin + opening(kMargin, false) + grid.rowHeight;
    for (qsizetype r = 0; r < cells.size(); ++r) {
        if (y + grid.rowHeight > bottom && r > pageStarts.last()) {
            // The totals never stand alone on the last page: the row before
            // them goes over too.
            const qsizetype start = grid.totalsLast && r == cells.size() - 1 && r - 1 > pageStarts.last() ? r - 1 : r;
            pageStarts << start;
            y = kMargin + grid.rowHeight * double(1 + r - start);
        }
        y += grid.rowHeight;
    }
    const qsizetype pages = pageStarts.size();

    auto drawRow = [&](double top, const QStringList &texts, bool bold, bool titles) {
        painter.setFont(cairoFont(grid.size, bold));
        const QFontMetricsF metrics(painter.font(), painter.device());
        double x = right;
        for (qsizetype c = 0; c < texts.size(); ++c) {
            const ExportColumn &column = table.columns[c];
            QRectF box(x - grid.widths[c] + kPadding, top, grid.widths[c] - 2 * kPadding, grid.rowHeight);
            if (!titles)
                box.setRight(box.right() - decimalsRoom(column, texts[c], metrics));
            drawLine(painter, box, texts[c], Qt::AlignRight, !titles && readsLeftToRight(column.kind));
            x -= grid.widths[c];
        }
    };
    auto rule = [&](double at, double thickness, const QColor &colour) {
        painter.setPen(QPen(colour, thickness));
        painter.drawLine(QPointF(left, at), QPointF(right, at));
        painter.setPen(Qt::black);
    };

    QStringList titles;
    for (const ExportColumn &column : table.columns)
        titles << column.title;
    for (qsizetype p = 0; p < pages; ++p) {
        if (p > 0)
            writer.newPage();
        painter.setPen(Qt::black);
        y = kMargin;
        if (p == 0)
            y += opening(y, true);
        painter.fillRect(QRectF(left, y, room, grid.rowHeight), kTitleFill);
        drawRow(y, titles, true, true);
        y += grid.rowHeight;
        rule(y, 0.8, Qt::black);
        const qsizetype end = p + 1 < pages ? pageStarts[p + 1] : cells.size();
        for (qsizetype r = pageStarts[p]; r < end; ++r) {
            if (keepGoing && !keepGoing())
                throw ExportCancelled();
            const bool totals = grid.totalsLast && r == cells.size() - 1;
            if (totals)
                rule(y, 0.9, Qt::black);
            drawRow(y, cells[r], totals, false);
            y += grid.rowHeight;
            if (!totals)
                rule(y, 0.3, kHairline);
        }
        painter.setFont(cairoFont(kFooterSize, false));
        painter.setPen(kFooterColour);
        drawLine(painter, QRectF(left, page.height() - kMargin - footHeight, room, footHeight),
                 QStringLiteral("صفحة %1 من %2").arg(p + 1).arg(pages), Qt::AlignHCenter, false);
    }
    painter.end();
    return bytes;
}

void writeTablePdf(const ExportTable &table, const QString &shopName, const QString &title, const QStringList &heading,
                   const QString &path, const std::function<bool()> &keepGoing)
{
    writeWholeFile(path, tablePdf(table, shopName, title, heading, keepGoing));
}
