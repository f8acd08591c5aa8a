#pragma once

#include <cstdlib>
#include <string>

// The bound of every wait of the tool for something to appear: a window becoming viewable or
// managed, a drag answered, a drop, a pixel, a focus, a chunk value, notes, a window manager.
// Such a wait needs far less than five seconds, so by the tests' one rule for limits (six times
// the need, never under 30 s: tests/CMakeLists.txt) its bound is the floor, 30 s. The test
// scripts get it from CMake as TUNEHIVE_WAIT_BOUND_MS and hand it on; run by hand, the tool
// takes the same 30000 ms. A wait that reaches it fails and names what did not happen.
namespace waitbound
{
constexpr int defaultMs = 30000;

// The bound in milliseconds, or -1 when TUNEHIVE_WAIT_BOUND_MS is set to anything but a whole
// number from 1 to 600000.
inline int fromEnvironment()
{
    const char* text = std::getenv ("TUNEHIVE_WAIT_BOUND_MS");
    if (text == nullptr || *text == '\0')
        return defaultMs;
    char* end = nullptr;
    const long value = std::strtol (text, &end, 10);
    return *end == '\0' && value >= 1 && value <= 600000 ? static_cast<int> (value) : -1;
}

inline int ms()
{
    static const int bound = fromEnvironment();
    return bound;
}
} // namespace waitbound
