#pragma once

namespace bench
{
// Set by a benchmark whose own check failed; the benchmark program then exits with an error,
// so a short run in the test script cannot pass over it.
inline bool& checkFailed()
{
    static bool failed = false;
    return failed;
}
} // namespace bench
