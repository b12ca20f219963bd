#pragma once

// Sets a variable of this process's environment, as getenv then reads it; a null value removes it.
void SetEnvironment(const char* name, const char* value);
