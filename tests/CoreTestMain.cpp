// The main of the suites that need no Qt.

#include "SimCardSettings.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ClearSimCardSettings();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
