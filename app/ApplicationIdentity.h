#pragma once

class QWidget;

// The program's name and desktop entry, by which desktops group and show its windows; before the
// first window is created.
void SetApplicationIdentity();
// The icon of every window, set once `firstWindow` has painted for the first time, so that it does
// not delay the first window. It is drawn at a size only when a window system asks for that size.
void SetWindowIconAfterFirstPaint(QWidget* firstWindow);
