#include "Environment.h"

#include <cstdlib>

void SetEnvironment(const char* name, const char* value) {
#if defined(_WIN32)
    _putenv_s(name, value ? value : ""); // an empty value removes the variable there
#else
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}
