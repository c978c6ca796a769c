#pragma once
// A paragraph of invoice text, laid out once in Cairo and drawn from that same
// layout, so what the layout measured is exactly what the image shows. Sizes are
// canvas units: one unit is one pixel of the image (or one layout unit before
// the colour invoice's scaling). Every block keeps "#57", "-5" and dates in
// their written order (keepWrittenOrder), as the screens do.

#include <QColor>
#include <QPointF>
#include <QString>

#include <memory>

class QPainter;
class QTextLayout;

struct TextStyle {
    double size = 12;
    bool bold = false;
    double lineHeight = 1.3; // times the size
    Qt::Alignment align = Qt::AlignRight | Qt::AlignAbsolute; // the start of a right-to-left line
    bool rightToLeft = true;
    QColor colour = Qt::black;
};

class TextBlock {
public:
    TextBlock() = default;

    // Wraps inside `width`; the block is exactly that wide.
    static TextBlock fixed(const QString &text, const TextStyle &style, double width);
    // As wide as its longest line, wrapping only beyond `maxWidth`.
    static TextBlock natural(const QString &text, const TextStyle &style, double maxWidth);

    const QString &text() const { return text_; }
    const TextStyle &style() const { return style_; }
    double width() const { return width_; }
    double height() const { return height_; }
    int lineCount() const { return lines_; }
    bool isEmpty() const { return !layout_; }

    // Draws the block with its top-left corner at `topLeft`.
    void draw(QPainter &painter, QPointF topLeft) const;

private:
    void layOut(double width);

    QString text_;
    TextStyle style_;
    double width_ = 0;
    double height_ = 0;
    int lines_ = 0;
    std::shared_ptr<QTextLayout> layout_;
};

// Line separators for texts that hold "\n".
QString withLineSeparators(QString text);
