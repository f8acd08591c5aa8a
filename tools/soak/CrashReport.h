#pragma once

// What a soak process says when it dies: an exception that reaches std::terminate names its
// type and message, and a fatal signal (an abort, a bad access) prints the seed being played
// and a backtrace on standard error before the process ends with that signal as before.
// tests/host/soak.sh prints a failed shard's standard error and resolves the frames.

namespace crashreport
{
// Installs the terminate handler and the handlers of SIGABRT, SIGSEGV, SIGBUS, SIGFPE and
// SIGILL (on a stack of their own, so a stack overflow still reports).
void install();

// The seed the process is playing, named in the report; negative for none.
void setSeed (long long seed);
} // namespace crashreport
