#include "common/clickablepicture.h"

#include "common/handcursor.h"
#include "common/pictures.h"

#include <QMouseEvent>

ClickablePicture::ClickablePicture(QWidget *parent)
    : QLabel(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void ClickablePicture::setPicture(const QString &name)
{
    m_picture = name;
    m_pictureRatio = 0;
    showPictureForRatio();
}

void ClickablePicture::showPictureForRatio()
{
    const qreal ratio = devicePixelRatioF();
    if (m_picture.isEmpty() || ratio == m_pictureRatio)
        return;
    m_pictureRatio = ratio;
    setPixmap(picturePixmap(m_picture, ratio));
}

bool ClickablePicture::event(QEvent *event)
{
    // A widget learns its window's screen only once the window exists, and hears of a move to
    // another screen through this event; both may bring another ratio.
    if (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::Show)
        showPictureForRatio();
    return QLabel::event(event);
}

void ClickablePicture::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ClickablePicture::mouseReleaseEvent(QMouseEvent *event)
{
    // Like a button: the click counts only when released over the picture.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    event->accept();
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

ClickablePicture *ClickablePicture::create(QWidget *parent, const char *objectName, const QString &picture,
                                           const QString &toolTip, const QString &description)
{
    auto *image = new ClickablePicture(parent);
    image->setObjectName(QLatin1String(objectName));
    image->setAccessibleName(toolTip);
    image->setAccessibleDescription(description);
    image->setToolTip(toolTip);
    image->setPicture(picture);
    image->setAlignment(Qt::AlignCenter);
    image->setCursor(handCursor());
    return image;
}
