#pragma once

#include "common/sharedface.h"

#include <QPushButton>

// A button whose whole face is its palette's button colour, exactly, as each window sets it
// (the keypad's yellow, the check button's green, "ДА" and "НЕТ", the colour button).
// Qt's styles paint a gradient lightened from that colour instead. The face carries a thin
// raised edge that turns sunken while the button is held down, a dotted focus mark inside the
// edge, and a disabled look that keeps the colour and the caption readable.
class FaceButton : public QPushButton
{
    Q_OBJECT

public:
    explicit FaceButton(const QString &caption = QString(), QWidget *parent = nullptr);
    explicit FaceButton(QWidget *parent);

    // How wide the raised edge is; everything inside it is the face.
    static constexpr int kEdge = 2;

    // Draws the caption from the face of `source`, a font of the window in use anyway, resized
    // to the button's own font (see SharedFace).
    void drawFromFace(const QFont &source);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void drawCaption(QPainter &painter, const QRect &rect);

    QFont m_source;
    SharedFace m_face;
    bool m_shared = false;
};
