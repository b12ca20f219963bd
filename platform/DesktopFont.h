#pragma once

// The desktop's fonts, as the windows take them over.

#include <QString>

#include <optional>

struct TMessageFont {
    QString face;
    int height = 0; // pixels: negative for the character height, positive for the cell height
};
// The font the desktop uses for message boxes, if the desktop tells; where it names none, the free
// face the windows were laid out for (Liberation Sans, 8 points), when it is installed.
std::optional<TMessageFont> SystemMessageFont();

// The face to draw `face` in: the design face, where the system lacks it, in the same free face as
// the message font; any other face as it is.
QString DrawingFace(const QString& face);
