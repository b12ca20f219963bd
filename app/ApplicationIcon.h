#pragma once

class QIcon;

// The application's icon, drawn from its SVG at the sizes window systems ask for.
QIcon ApplicationIcon();
