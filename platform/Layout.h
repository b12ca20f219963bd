#pragma once

class QWidget;

// Keeps anchored and aligned controls in place when their parent changes size. Resizes made through
// the controls are followed at once; resizes made by Qt or the user arrive as resize events.
namespace Layout {

// Starts watching a parent: its present size is the size its children were laid out for.
void Watch(QWidget* parent);
// Brings the children of `parent` in line with its present size.
void FollowResize(QWidget* parent);
// Shares out the parent's client area among its aligned children.
void Realign(QWidget* parent);
// Scales a window and every control in it, positions and sizes, by the given factors.
void ScaleBy(QWidget* window, double horizontal, double vertical);

} // namespace Layout
