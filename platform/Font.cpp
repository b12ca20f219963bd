/*
 * Keeps a font's face, height in pixels and pixels per inch, converting between that height and
 * points and running OnChange after each change. For example, height -11 at 96 ppi gives Size
 * 11*72/96 = 8.25, so 8, and SetSize(8) gives -8*96/72 = -10.67, so -11.
 */
#include "Font.h"

#include <cmath>

namespace {
int RoundHalfAway(double value) {
    return int(std::lround(value));
}
} // namespace

void TFont::SetName(const QString& name) {
    name_ = name;
    Changed();
}

void TFont::SetHeight(int height) {
    height_ = height;
    Changed();
}

void TFont::SetPixelsPerInch(int pixelsPerInch) {
    pixelsPerInch_ = pixelsPerInch;
    Changed();
}

int TFont::Size() const {
    // A positive cell height gives a negative size here.
    return RoundHalfAway(-height_ * 72.0 / pixelsPerInch_);
}

void TFont::SetSize(int points) {
    SetHeight(RoundHalfAway(-points * pixelsPerInch_ / 72.0));
}

void TFont::Assign(const QString& name, int pixelsPerInch, int points) {
    name_ = name;
    pixelsPerInch_ = pixelsPerInch;
    // All three fields are set before a single Changed, so a form's ApplyFont runs once, not three
    // times.
    height_ = RoundHalfAway(-points * pixelsPerInch_ / 72.0);
    Changed();
}

void TFont::Changed() {
    if (OnChange)
        OnChange();
}
