#pragma once

// The program's name, desktop entry and icon, by which desktops group and show its windows. The
// icon is drawn from its SVG at a size only when a window system asks for that size.
void SetApplicationIdentity();
