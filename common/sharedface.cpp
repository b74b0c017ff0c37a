#include "common/sharedface.h"

#include <QPainter>
#include <QTextLayout>

#include <QtMath>

#include <cmath>

SharedFace::SharedFace(const QFont &source, const QFont &font, qreal dpi)
{
    // Only a font that differs from the source in its size alone can share the source's face.
    QFont resized(source);
    resized.setPointSizeF(font.pointSizeF());
    if (resized != font || font.pointSizeF() <= 0)
        return;
    m_face = QRawFont::fromFont(source);
    if (!m_face.isValid())
        return;
    // Qt's own pixel size for a point size: to the hundredth, then to the whole pixel.
    const qreal pixels = std::floor(font.pointSizeF() * dpi / 72 * 100 + 0.5) / 100;
    m_face.setPixelSize(qRound(pixels));
}

bool SharedFace::layOut(QTextLayout &layout) const
{
    const QString text = layout.text();
    if (isNull() || text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c == QLatin1Char('&') || c.isSpace() || c.isSurrogate() || !m_face.supportsCharacter(c))
            return false;
    }
    layout.setRawFont(m_face);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return line.textLength() == text.size();
}

int SharedFace::lineHeight(const QString &text, int width) const
{
    QTextLayout layout(text);
    if (!layOut(layout))
        return -1;
    const QTextLine line = layout.lineAt(0);
    if (line.naturalTextWidth() > width)
        return -1;
    return qCeil(line.ascent() + line.descent());
}

bool SharedFace::drawText(QPainter &painter, const QRect &rect, int flags, const QString &text) const
{
    QTextLayout layout(text);
    if (!layOut(layout))
        return false;
    const QTextLine line = layout.lineAt(0);
    // A wrapped caption is drawn here only when it fits on its one line.
    if ((flags & Qt::TextWordWrap) && line.naturalTextWidth() > rect.width())
        return false;

    // One line placed in the rectangle as QPainter places its lines.
    // The line's own height, not rounded up to the pixel as QTextLine::height() gives it.
    const qreal height = line.ascent() + line.descent();
    const qreal advance = line.horizontalAdvance();
    qreal x = 0;
    qreal y = 0;
    if (flags & Qt::AlignBottom)
        y = rect.height() - height;
    else if (flags & Qt::AlignVCenter)
        y = (rect.height() - height) / 2;
    if (flags & Qt::AlignRight)
        x = rect.width() - advance;
    else if (flags & Qt::AlignHCenter)
        x = (rect.width() - advance) / 2;

    const QPointF origin(rect.x() + x, rect.y() + y);
    const bool clip = !QRectF(rect).contains(QRectF(origin, QSizeF(line.naturalTextWidth(), height)));
    if (clip) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    line.draw(&painter, origin);
    if (clip)
        painter.restore();
    return true;
}
