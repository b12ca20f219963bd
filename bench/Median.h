#pragma once

#include <algorithm>
#include <vector>

// The middle one of several runs' figures.
inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
