#pragma once

#include <QPushButton>

// A button whose whole face is its palette's button colour, exactly, as the windows' tables
// give it (the keypad's yellow, the check button's green, "ДА" and "НЕТ", the colour button).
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

protected:
    void paintEvent(QPaintEvent *event) override;
};
