/*
 * Hands the simulator's StateProblem text to Run, which refuses to go on when it is non-empty.
 */
#include "DriverSetup.h"

#include "SimControl.h"

QString DriverSetupProblem() {
    return QString::fromStdString(ZarvikSim::StateProblem());
}
