#include "common/facebutton.h"

#include <QEvent>
#include <QPainter>

namespace {

// The edge's shades, the same on every face colour so that it reads as one kind of button.
const QColor kLight(255, 255, 255);
const QColor kShadow(128, 128, 128);
const QColor kDark(0, 0, 0);
const QColor kDisabledText(72, 72, 72);

// A raised edge: light above and to the left, dark below and to the right, two pixels
// wide; held down, it turns sunken and the shades swap sides.
void drawEdge(QPainter &painter, const QRect &r, bool sunken)
{
    const int l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    const QColor outerTopLeft = sunken ? kDark : kLight;
    const QColor innerTopLeft = sunken ? kShadow : kLight;
    const QColor outerBottomRight = sunken ? kLight : kDark;
    const QColor innerBottomRight = sunken ? kLight : kShadow;

    painter.setPen(outerTopLeft);
    painter.drawLine(l, t, rt - 1, t);
    painter.drawLine(l, t, l, b - 1);
    painter.setPen(innerTopLeft);
    painter.drawLine(l + 1, t + 1, rt - 2, t + 1);
    painter.drawLine(l + 1, t + 1, l + 1, b - 2);
    painter.setPen(outerBottomRight);
    painter.drawLine(l, b, rt, b);
    painter.drawLine(rt, t, rt, b);
    painter.setPen(innerBottomRight);
    painter.drawLine(l + 1, b - 1, rt - 1, b - 1);
    painter.drawLine(rt - 1, t + 1, rt - 1, b - 1);
}

} // namespace

FaceButton::FaceButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
{
}

FaceButton::FaceButton(QWidget *parent)
    : QPushButton(parent)
{
}

void FaceButton::drawFromFace(const QFont &source)
{
    m_source = source;
    m_shared = true;
    m_face = SharedFace();
    update();
}

void FaceButton::changeEvent(QEvent *event)
{
    // A new font wants the face at another size; it is made again when next drawn.
    if (event->type() == QEvent::FontChange)
        m_face = SharedFace();
    QPushButton::changeEvent(event);
}

void FaceButton::drawCaption(QPainter &painter, const QRect &rect)
{
    const int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    if (m_shared) {
        if (m_face.isNull())
            m_face = SharedFace(m_source, font(), logicalDpiY());
        if (m_face.drawText(painter, rect, flags, text()))
            return;
    }
    painter.drawText(rect, flags, text());
}

void FaceButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect all = rect();
    const bool sunken = isDown() || isChecked();
    const bool enabled = isEnabled();

    painter.fillRect(all, palette().color(QPalette::Button));
    drawEdge(painter, all, sunken);

    // Held down, the content moves a pixel towards the light, as on a real key.
    const QRect content = all.adjusted(kEdge, kEdge, -kEdge, -kEdge).translated(sunken ? QPoint(1, 1) : QPoint());

    if (!icon().isNull()) {
        const QSize size = iconSize();
        QRect target(QPoint(), size);
        target.moveCenter(content.center());
        if (!enabled)
            painter.setOpacity(0.45);
        painter.drawPixmap(target, icon().pixmap(size, devicePixelRatioF()));
        painter.setOpacity(1.0);
    }

    if (!text().isEmpty()) {
        painter.setFont(font());
        if (enabled) {
            painter.setPen(palette().color(QPalette::Active, QPalette::ButtonText));
            drawCaption(painter, content);
        } else {
            // Engraved: dark grey with a light line under it, readable on every face colour.
            painter.setPen(kLight);
            drawCaption(painter, content.translated(1, 1));
            painter.setPen(kDisabledText);
            drawCaption(painter, content);
        }
    }

    if (hasFocus()) {
        QPen dotted(kDark, 1, Qt::DotLine);
        painter.setPen(dotted);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(all.adjusted(kEdge + 1, kEdge + 1, -kEdge - 2, -kEdge - 2));
    }
}
