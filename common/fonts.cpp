#include "common/fonts.h"

#include <QFontDatabase>
#include <QHash>

QString windowFontFamily(const QString &named)
{
    // Naming the substitute itself, rather than leaving it to Qt's font substitution, lets
    // the "Arial" and "MS Sans Serif" fonts of one size share a single loaded face: a main
    // window's worth of faces is a good part of the program's start-up.
    static QHash<QString, QString> chosen;
    auto found = chosen.constFind(named);
    if (found == chosen.constEnd()) {
        const bool installed = QFontDatabase::families().contains(named);
        found = chosen.insert(named, installed ? named : QStringLiteral("Liberation Sans"));
    }
    return *found;
}

QFont windowFont(const QString &family, qreal pointSize, bool bold, bool italic, bool underline)
{
    QFont font(windowFontFamily(family));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}
