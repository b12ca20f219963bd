#pragma once

#include <cstdint>

class QObject;
class TControl;

// The direction in which a copy is shifted from its template, by whole cells of its own size.
enum TCloneDirection : uint8_t { cdUp = 0, cdDown = 1, cdLeft = 2, cdRight = 3 };

// A copy of a laid-out control, `count` cells away from it, with its tag raised by `count`. A
// button keeps its click handler and caption, a label its sizing, alignment and caption; every
// copy keeps anchors and alignment and gets the template's parent last. Any other direction value
// leaves the copy on the template.
TControl* CloneControl(QObject* owner, const TControl* templ, int32_t count, uint8_t direction);
