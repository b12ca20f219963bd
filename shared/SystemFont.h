#pragma once

#include "DesktopFont.h"

#include <optional>

class TFont;

// Gives a window's font the face and size of the desktop's message font; with none, "Tahoma" at
// the font's present size. The font's pixels-per-inch becomes 72, so the controls take the size in
// points over at the screen's resolution.
void ApplySystemFont(TFont& font);
void ApplySystemFont(TFont& font, const std::optional<TMessageFont>& messageFont);
