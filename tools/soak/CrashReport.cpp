#include "CrashReport.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <initializer_list>
#include <typeinfo>
#include <unistd.h>

namespace
{
std::atomic<long long> currentSeed { -1 };

// Only write(2) from here on: the handlers run where malloc or stdio may hold their locks.
void say (const char* text)
{
    for (size_t left = std::strlen (text); left > 0;)
    {
        const auto n = ::write (STDERR_FILENO, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<size_t> (n);
    }
}

void sayNumber (long long value)
{
    char digits[24];
    char* p = digits + sizeof (digits);
    *--p = '\0';
    const bool negative = value < 0;
    unsigned long long v = negative ? 0ull - static_cast<unsigned long long> (value) : static_cast<unsigned long long> (value);
    do
        *--p = static_cast<char> ('0' + v % 10);
    while ((v /= 10) != 0);
    if (negative)
        *--p = '-';
    say (p);
}

const char* signalName (int signal)
{
    switch (signal)
    {
        case SIGABRT: return "SIGABRT";
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        default: return "signal";
    }
}

void onFatalSignal (int signal)
{
    say ("tunehive-soak: fatal ");
    say (signalName (signal));
    const auto seed = currentSeed.load();
    if (seed >= 0)
    {
        say (" while playing seed ");
        sayNumber (seed);
    }
    say ("\nbacktrace (innermost first):\n");
    void* frames[64];
    const int count = backtrace (frames, 64);
    backtrace_symbols_fd (frames, count, STDERR_FILENO);
    say ("end of backtrace\n");

    // The handler was reset on entry (SA_RESETHAND): the signal now ends the process as it
    // would have, so the exit status still names it.
    std::raise (signal);
}

void onTerminate()
{
    say ("tunehive-soak: std::terminate called");
    if (auto* type = abi::__cxa_current_exception_type())
    {
        // Demangling allocates; the process is ending anyway and terminate runs on a thread
        // that holds no allocator lock of ours.
        int status = 0;
        char* name = abi::__cxa_demangle (type->name(), nullptr, nullptr, &status);
        say (" after an uncaught exception of type ");
        say (status == 0 && name != nullptr ? name : type->name());
        std::free (name);
        try
        {
            std::rethrow_exception (std::current_exception());
        }
        catch (const std::exception& e)
        {
            say (": ");
            say (e.what());
        }
        catch (...)
        {
        }
    }
    say ("\n");
    std::abort();
}
} // namespace

void crashreport::setSeed (long long seed) { currentSeed = seed; }

void crashreport::install()
{
    // backtrace() loads libgcc on its first call, which allocates: do it now, not in a handler.
    void* warm[2];
    backtrace (warm, 2);

    static char alternateStack[64 * 1024];
    stack_t stack {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof (alternateStack);
    sigaltstack (&stack, nullptr);

    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    action.sa_flags = static_cast<int> (SA_RESETHAND | SA_ONSTACK);
    sigemptyset (&action.sa_mask);
    for (const int signal : { SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL })
        sigaction (signal, &action, nullptr);

    std::set_terminate (onTerminate);
}
