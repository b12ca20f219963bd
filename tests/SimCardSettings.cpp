/*
 * Removes ZARVIK_SIM_CARDS, ZARVIK_SIM_TRACE and ZARVIK_SIM_FAULTS from the environment, so no
 * inherited setting reaches the simulated card.
 */
#include "SimCardSettings.h"

#include "Environment.h"

void ClearSimCardSettings() {
    SetEnvironment("ZARVIK_SIM_CARDS", nullptr);
    SetEnvironment("ZARVIK_SIM_TRACE", nullptr);
    SetEnvironment("ZARVIK_SIM_FAULTS", nullptr);
}
