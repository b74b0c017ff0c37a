#include "common/sharedfacelabel.h"

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

SharedFaceLabel::SharedFaceLabel(const QString &caption, QWidget *parent)
    : QLabel(caption, parent)
{
}

void SharedFaceLabel::drawFromFace(const QFont &source)
{
    m_source = source;
    m_shared = true;
    m_face = SharedFace();
    update();
}

void SharedFaceLabel::changeEvent(QEvent *event)
{
    // A new font or screen wants the face at another size; it is made again when next drawn.
    if (event->type() == QEvent::FontChange) {
        m_face = SharedFace();
        m_ink = Ink();
    }
    QLabel::changeEvent(event);
}

bool SharedFaceLabel::sharesFace() const
{
    if (!m_shared || textFormat() == Qt::RichText || Qt::mightBeRichText(text()) || frameWidth() != 0 || margin() != 0
        || indent() > 0 || !pixmap().isNull())
        return false;
    if (m_face.isNull())
        m_face = SharedFace(m_source, font(), logicalDpiY());
    return !m_face.isNull();
}

int SharedFaceLabel::heightForWidth(int width) const
{
    // As QLabel measures a caption: its text's bounding box within the contents margins.
    if (sharesFace()) {
        const QMargins margins = contentsMargins();
        const int height = m_face.lineHeight(text(), qMax(width, minimumWidth()) - margins.left() - margins.right());
        if (height >= 0)
            return qMax(height + margins.top() + margins.bottom(), minimumHeight());
    }
    return QLabel::heightForWidth(width);
}

QRect SharedFaceLabel::captionInk() const
{
    // Only a plain caption is drawn as drawText draws it, and nothing else is drawn.
    if (frameWidth() != 0 || margin() != 0 || indent() > 0 || !pixmap().isNull() || textFormat() == Qt::RichText
        || Qt::mightBeRichText(text()) || text().contains(QLatin1Char('&'))
        || (textInteractionFlags() & ~Qt::LinksAccessibleByMouse) != Qt::NoTextInteraction)
        return rect();
    Qt::Alignment flags =
        QStyle::visualAlignment(text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, alignment());
    if (wordWrap())
        flags |= Qt::AlignmentFlag(Qt::TextWordWrap);
    const qreal ratio = devicePixelRatioF();
    if (m_ink.text == text() && m_ink.size == size() && m_ink.flags == int(flags) && m_ink.ratio == ratio)
        return m_ink.rect;

    // The caption drawn once into pictures of the label, in the label's font, and the pixels it
    // took: on an opaque picture, where glyphs may be drawn with colour fringes, and on a clear one.
    QRect ink;
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        const bool opaque = format == QImage::Format_RGB32;
        QImage picture((QSizeF(size()) * ratio).toSize(), format);
        picture.setDevicePixelRatio(ratio);
        picture.fill(opaque ? Qt::white : Qt::transparent);
        {
            QPainter painter(&picture);
            painter.setFont(font());
            painter.setPen(Qt::black);
            if (!sharesFace() || !m_face.drawText(painter, contentsRect(), static_cast<int>(flags.toInt()), text()))
                painter.drawText(contentsRect(), static_cast<int>(flags.toInt()), text());
        }
        const QRgb blank = opaque ? qRgb(255, 255, 255) : 0;
        for (int y = 0; y < picture.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
            int left = 0;
            int right = picture.width() - 1;
            while (left <= right && line[left] == blank)
                ++left;
            while (right >= left && line[right] == blank)
                --right;
            if (left <= right)
                ink |= QRect(left, y, right - left + 1, 1);
        }
    }
    // Back to the label's own units.
    if (!ink.isEmpty())
        ink = QRectF(QPointF(ink.topLeft()) / ratio, QSizeF(ink.size()) / ratio).toAlignedRect();
    m_ink = Ink{text(), size(), int(flags), ratio, ink};
    return ink;
}

void SharedFaceLabel::paintEvent(QPaintEvent *event)
{
    if (!event->rect().contains(contentsRect()) && !event->region().intersects(captionInk()))
        return;
    if (sharesFace()) {
        // What QLabel draws for a plain caption, in the pen its style gives it.
        QPainter painter(this);
        QStyleOption option;
        option.initFrom(this);
        painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
        Qt::Alignment flags =
            QStyle::visualAlignment(text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, alignment());
        if (wordWrap())
            flags |= Qt::AlignmentFlag(Qt::TextWordWrap);
        if (m_face.drawText(painter, contentsRect(), static_cast<int>(flags.toInt()), text()))
            return;
    }
    QLabel::paintEvent(event);
}
