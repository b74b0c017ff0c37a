#pragma once

#include "common/sharedface.h"

#include <QLabel>

// A label whose caption is drawn from a face the window has loaded at another size (see
// SharedFace), so that showing it costs no font set-up of its own. It looks and reads as
// the QLabel it is; a caption the shared face cannot draw the same way is drawn by QLabel.
// A repaint of only a part the caption does not reach (where a neighbour that overlaps the
// label changes) draws nothing, and is skipped.
class SharedFaceLabel : public QLabel
{
    Q_OBJECT

public:
    SharedFaceLabel(const QString &caption, QWidget *parent);

    // `source`: a font of the window in use anyway, of the same family and weight.
    void drawFromFace(const QFont &source);

    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // True when the caption is one the shared face draws: plain text without frame, margin or
    // indent; `m_face` is then made for the label's font.
    bool sharesFace() const;
    // Where drawing the caption can change a pixel; the whole label where that is not known.
    QRect captionInk() const;

    struct Ink
    {
        QString text;
        QSize size;
        int flags = 0;
        qreal ratio = 0;
        QRect rect;
    };

    QFont m_source;
    mutable SharedFace m_face;
    bool m_shared = false;
    mutable Ink m_ink;
};
