#pragma once

#include <QString>

// Why the driver library cannot serve this program as it was set up, or empty: with the simulated
// card, a ZARVIK_SIM_STATE file that it refused (the program would work on a card of its own).
QString DriverSetupProblem();
