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

void SharedFaceLabel::paintEvent(QPaintEvent *event)
{
    // What QLabel draws for a plain one-line caption without frame, margin or indent.
    const bool plain = m_shared && textFormat() != Qt::RichText && !Qt::mightBeRichText(text()) && frameWidth() == 0
        && margin() == 0 && indent() <= 0 && !wordWrap() && pixmap().isNull();
    if (plain) {
        if (m_face.isNull())
            m_face = SharedFace(m_source, font(), logicalDpiY());
        QPainter painter(this);
        QStyleOption option;
        option.initFrom(this);
        painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
        const int flags =
            QStyle::visualAlignment(text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, alignment());
        if (m_face.drawText(painter, contentsRect(), flags, text()))
            return;
    }
    QLabel::paintEvent(event);
}
