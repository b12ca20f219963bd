#pragma once

#include <QString>

#include <functional>

// The face the windows were designed in, a Windows face.
inline constexpr char DesignFace[] = "MS Sans Serif";

// A window's font as the layout describes it: a face and a height in pixels (negative: character
// height; positive: cell height), with its own pixels-per-inch value that converts the height to a
// size in points. Controls take the size in points over at the screen's resolution.
class TFont {
public:
    QString Name() const { return name_; }
    void SetName(const QString& name);
    int Height() const { return height_; }
    void SetHeight(int height);
    int PixelsPerInch() const { return pixelsPerInch_; }
    void SetPixelsPerInch(int pixelsPerInch);
    int Size() const;
    void SetSize(int points);
    // Face, pixels per inch and size in points at once: one change.
    void Assign(const QString& name, int pixelsPerInch, int points);

    std::function<void()> OnChange;

private:
    void Changed();

    QString name_ = QString::fromLatin1(DesignFace);
    int height_ = -11;
    int pixelsPerInch_ = 96;
};
