#include "common/handcursor.h"

#include <QPixmap>

QCursor handCursor()
{
    static const QPixmap hand(QStringLiteral(":/pictures/hand.png"));
    return QCursor(hand, 7, 1);
}
