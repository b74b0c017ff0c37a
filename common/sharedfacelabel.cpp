#include "common/sharedfacelabel.h"

#include <QEvent>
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
    if (event->type() == QEvent::FontChange)
        m_face = SharedFace();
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

void SharedFaceLabel::paintEvent(QPaintEvent *event)
{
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
