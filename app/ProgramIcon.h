#pragma once

#include <QIcon>

// The program's icon (packaging/zarvik-dio.svg, which the desktop shows) drawn by the program
// itself at any size a window system asks for: no SVG library or icon plugin is loaded for it.
QIcon ProgramIcon();
