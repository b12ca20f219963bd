#include "DriverSetup.h"

// The card maker's library has no set-up of ours to refuse.
QString DriverSetupProblem() {
    return {};
}
