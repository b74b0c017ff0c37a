#pragma once

#include <QLabel>

// A picture that acts on a left click, as the settings, about and exit pictures do, or a
// caption that does, as the mail link does. It takes no focus.
class ClickablePicture : public QLabel
{
    Q_OBJECT

public:
    explicit ClickablePicture(QWidget *parent = nullptr);

    // One of the windows' pictures: named by its tooltip, as assistive technology presents
    // it, described by what it does and which key does the same, with the hand pointer.
    static ClickablePicture *create(QWidget *parent, const char *objectName, const QString &picture,
                                    const QString &toolTip, const QString &description);

    // A link rather than a picture, to assistive technology.
    void setLink(bool link) { m_link = link; }
    bool isLink() const { return m_link; }

    // What a click does; for the press action of assistive technology.
    void click() { emit clicked(); }

    // Shows one of the program's pictures by name (see pictures.h), at the resolution of the
    // screen the window is on, and again whenever the window moves to a screen of another ratio.
    void setPicture(const QString &name);

signals:
    void clicked();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void showPictureForRatio();

    bool m_pressed = false;
    bool m_link = false;
    QString m_picture;
    qreal m_pictureRatio = 0;
};
