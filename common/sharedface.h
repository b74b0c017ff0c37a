#pragma once

#include <QFont>
#include <QRawFont>

class QPainter;
class QRect;
class QString;
class QTextLayout;

// Captions drawn at any size from one font face the window has loaded anyway. Qt sets up
// each size of a face as a font of its own, and most of that set-up is fontconfig choosing
// the face's rendering settings and matching it once more against every installed font; a
// size resized from a loaded face copies those settings and shares its open file instead.
class SharedFace
{
public:
    SharedFace() = default;
    // `source`: a font in use anyway; `font`: the font the caption is to look like, drawn
    // on a device of `dpi` logical dots per inch.
    SharedFace(const QFont &source, const QFont &font, qreal dpi);

    bool isNull() const { return !m_face.isValid(); }

    // Draws a one-line `text` exactly as QPainter::drawText(rect, flags, text) does in the
    // font, in the painter's pen. False, with nothing drawn, for a text that the face cannot
    // draw that way (a character it lacks, a mnemonic, more than one line).
    bool drawText(QPainter &painter, const QRect &rect, int flags, const QString &text) const;
    // The height QFontMetrics::boundingRect gives `text` in a box `width` wide, when drawText
    // can draw it; -1 otherwise.
    int lineHeight(const QString &text, int width) const;

private:
    // The text laid out on one line, or false when the face cannot draw it as Qt would.
    bool layOut(QTextLayout &layout) const;

    QRawFont m_face;
};
