#include "printing/text_block.h"

#include "vocabulary/vocabulary.h"
#include "printing/fonts.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace {

// Text is measured against a 72 dpi device, where a point is one unit, so the
// fractional sizes of the invoice designs hold exactly whatever the screen's dpi.
const QPaintDevice *measuringDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return &device;
}


} // namespace

QString withLineSeparators(QString text)
{
    text.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    return text;
}

TextBlock TextBlock::fixed(const QString &text, const TextStyle &style, double width)
{
    TextBlock block;
    block.text_ = text;
    block.style_ = style;
    block.layOut(width);
    block.width_ = width;
    return block;
}

TextBlock TextBlock::natural(const QString &text, const TextStyle &style, double maxWidth)
{
    TextBlock block;
    block.text_ = text;
    block.style_ = style;
    block.layOut(maxWidth);
    double natural = 0;
    for (int i = 0; i < block.layout_->lineCount(); ++i)
        natural = std::max(natural, block.layout_->lineAt(i).naturalTextWidth());
    // Lay out again in exactly the natural width, so alignment works inside the
    // block's own box; the tiny allowance keeps the same line breaks.
    block.width_ = std::min(maxWidth, natural);
    block.layOut(std::min(maxWidth, natural + 0.01));
    return block;
}

void TextBlock::layOut(double width)
{
    layout_ = std::make_shared<QTextLayout>(keepWrittenOrder(withLineSeparators(text_)),
                                            cairoFont(style_.size, style_.bold), measuringDevice());
    QTextOption option(style_.align);
    option.setTextDirection(style_.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_->setTextOption(option);
    layout_->setCacheEnabled(true);

    // Every line box is lineHeight × size tall; the glyphs sit in it the way the
    // font's ascent and descent divide it, so Cairo's tall metrics never push
    // lines apart.
    const QFontMetricsF metrics(layout_->font(), measuringDevice());
    const double lineBox = style_.lineHeight * style_.size;
    const double baseline = lineBox * metrics.ascent() / (metrics.ascent() + metrics.descent());
    lines_ = 0;
    layout_->beginLayout();
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, lines_ * lineBox + baseline - line.ascent()));
        ++lines_;
    }
    layout_->endLayout();
    height_ = lines_ * lineBox;
}

void TextBlock::draw(QPainter &painter, QPointF topLeft) const
{
    if (!layout_)
        return;
    painter.setPen(style_.colour);
    layout_->draw(&painter, topLeft);
}
