// Lays every item picture of the resources out on one sheet, for people to look
// at: each at tile size (120 px) and at twice that, with its name under it, on
// the page background of the window.
//   picture_sheet <out.png>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

constexpr int kSmall = 120;
constexpr int kLarge = 240;
constexpr int kGap = 16;
constexpr int kLabel = 28;
constexpr int kColumns = 4;
const QColor kPageBackground(0xF1, 0xF5, 0xF9); // Theme.pageBackground
const QColor kFrame(0xCB, 0xD5, 0xE1);          // where each picture's square ends

} // namespace

int main(int argc, char *argv[])
{
    // The platform is picked while QGuiApplication is constructed, so the default must be set
    // before that. A value already in the environment is kept; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // QGuiApplication has already removed the options Qt itself handles from argc and argv, so
    // only the output path should be left.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <out.png>\n", argv[0]);
        return 2;
    }
    const QFileInfoList pictures = QDir(QStringLiteral(":/assets/images/items"))
                                       .entryInfoList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    if (pictures.isEmpty()) {
        std::fprintf(stderr, "picture_sheet: no item pictures in the resources\n");
        return 1;
    }
    // Three gaps: left, between the two sizes, and right, so 120 + 240 + 48 = 408 px.
    const int cellWidth = kSmall + kLarge + 3 * kGap;
    const int cellHeight = kLarge + kLabel + 2 * kGap;
    // Rounds up so a partly filled last row still gets space: 5 pictures give (5 + 3) / 4 = 2
    // rows.
    const int rows = (pictures.size() + kColumns - 1) / kColumns;
    QImage sheet(kColumns * cellWidth, rows * cellHeight, QImage::Format_ARGB32);
    sheet.fill(kPageBackground);
    QPainter painter(&sheet);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QFont font = painter.font();
    font.setPixelSize(16);
    painter.setFont(font);
    for (int i = 0; i < pictures.size(); ++i) {
        const QImage picture(pictures[i].filePath());
        const QPoint cell((i % kColumns) * cellWidth, (i / kColumns) * cellHeight);
        // Pushed down by the difference in size, so both squares end on the same bottom line.
        const QRect small(cell + QPoint(kGap, kGap + kLarge - kSmall), QSize(kSmall, kSmall));
        const QRect large(cell + QPoint(2 * kGap + kSmall, kGap), QSize(kLarge, kLarge));
        painter.setPen(QPen(kFrame, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        for (const QRect &box : {small, large}) {
            // A 1 px outline reaches one pixel past the rectangle's width and height, so only the
            // top and left edges move out to put the frame around the picture.
            painter.drawRect(box.adjusted(-1, -1, 0, 0));
            painter.drawImage(box, picture);
        }
        painter.setPen(Qt::black);
        painter.drawText(QRect(cell.x(), large.bottom() + 4, cellWidth, kLabel), Qt::AlignCenter,
                         pictures[i].completeBaseName());
    }
    // The painter must let go of the sheet before it is saved.
    painter.end();
    // The file format follows from the suffix of the given path.
    if (!sheet.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "picture_sheet: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%lld pictures\n", static_cast<long long>(pictures.size()));
    return 0;
}
