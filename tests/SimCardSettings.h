#pragma once

// The simulated card takes its settings from the tests alone: the test mains clear the
// environment's.
void ClearSimCardSettings();
