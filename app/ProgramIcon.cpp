/*
 * Draws the program's icon with QPainter calls on a 64-unit canvas and wraps that drawing in a
 * QIconEngine, so a QIcon can be drawn at any size asked of it. paint maps the canvas onto the
 * requested rectangle; pixmap draws through paint onto a transparent pixmap of the asked size.
 */
#include "ProgramIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace {

// The drawing of zarvik-dio.svg on its 64 × 64 canvas: a card with its edge contacts, and a
// pulse train across it.
void PaintOnCanvas(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    // SVG's own defaults: square line ends, mitred corners.
    painter.setPen(QPen(QColor(0x12, 0x4a, 0x30), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(QColor(0x1f, 0x6f, 0x4a));
    painter.drawRoundedRect(QRectF(4, 8, 56, 44), 5, 5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xd9, 0xa9, 0x3c));
    // Six contacts, 4 wide, at x 9, 17, 25, 33, 41 and 49.
    for (int left = 9; left <= 49; left += 8)
        painter.drawRect(QRectF(left, 52, 4, 8));
    const QPointF train[] = {{9, 38},  {15, 38}, {15, 20}, {23, 20}, {23, 38}, {31, 38},
                             {31, 20}, {39, 20}, {39, 38}, {47, 38}, {47, 20}, {55, 20}};
    painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(train, int(std::size(train)));
}

class ProgramIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        constexpr double Canvas = 64;
        // The save and restore leave the caller's painter transform as it was.
        painter->save();
        painter->translate(rect.topLeft());
        // A 32 × 32 rect scales both axes by 0.5; a non-square rect stretches the drawing.
        painter->scale(rect.width() / Canvas, rect.height() / Canvas);
        PaintOnCanvas(*painter);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // The fill is needed because a new QPixmap's contents are undefined; without it the area
        // outside the rounded card would not be transparent.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }
    // The engine holds no state, so a fresh engine is a full copy.
    QIconEngine* clone() const override { return new ProgramIconEngine; }
    QString key() const override { return QStringLiteral("zarvik-dio"); }
};

} // namespace

QIcon ProgramIcon() {
    return QIcon(new ProgramIconEngine);
}
