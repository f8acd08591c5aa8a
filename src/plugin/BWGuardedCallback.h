#pragma once

#include <functional>
#include <mutex>
#include <utility>

// A callback that a view installs for background jobs to call. The view sets it on the
// message thread and clears it before it goes (in its destructor); a job calls it under the
// same small lock, so once clear() has returned no job can still be inside the callback or
// reach the view. The callback itself must only post its work (juce::MessageManager::
// callAsync with a SafePointer) and return: it runs with the lock held.
class BWGuardedCallback
{
public:
    using Function = std::function<void()>;

    BWGuardedCallback() = default;
    BWGuardedCallback (const BWGuardedCallback&) = delete;
    BWGuardedCallback& operator= (const BWGuardedCallback&) = delete;

    BWGuardedCallback& operator= (Function f)
    {
        // The old callback is destroyed outside the lock.
        Function old;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            old = std::exchange (function, std::move (f));
        }
        return *this;
    }

    void clear() { *this = Function(); }

    // Calls the callback if one is set; true when it was called.
    bool operator()() const
    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (! function)
            return false;

        function();
        return true;
    }

    bool isSet() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return static_cast<bool> (function);
    }

private:
    mutable std::mutex mutex;
    Function function;
};
