#include "SystemFont.h"

#include "Font.h"

#include <cmath>
#include <cstdlib>

void ApplySystemFont(TFont& font) {
    ApplySystemFont(font, SystemMessageFont());
}

void ApplySystemFont(TFont& font, const std::optional<TMessageFont>& messageFont) {
    int points = 0;
    QString face = font.Name();
    if (messageFont) {
        // Pixels at 96 per inch to points; a half goes to the even neighbour.
        points = int(std::nearbyint(messageFont->height * -0.75));
        if (!messageFont->face.isEmpty())
            face = messageFont->face;
    } else {
        points = std::abs(font.Size());
        face = QStringLiteral("Tahoma");
    }
    font.Assign(face, 72, points); // one change: the window scales its layout to it once
}
