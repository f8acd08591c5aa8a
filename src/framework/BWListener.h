#pragma once

// Unbindable is the base of every observable (values, signals); BWListener is the base of
// every object that binds callbacks to them and removes them all when it is destroyed.
// The listener entries themselves live in detail::ListenerList, shared by values and
// signals; it gives every delivery a stable view of the entries (see there).

#include <cstdint>
#include <functional>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

class BWListener;

template <typename T, typename U>
class BWValue;

template <typename Policy, typename... Args>
class BWBasicSignal;

// Abstract base of BWValue and BWGenericSignal. One operation: remove every entry of the
// given listener. No virtual destructor (nobody deletes through it).
class Unbindable
{
public:
    virtual void unbind (BWListener* listener) = 0;

protected:
    Unbindable() = default;
    ~Unbindable() = default;
    Unbindable (const Unbindable&) = default;
    Unbindable& operator= (const Unbindable&) = default;
};

// Last argument of BWListener::bind for values.
enum class TriggerNotification
{
    no,
    yes
};

namespace bwdetail
{
// The listener entries of one value or signal: an ordered multimap from the listener's
// address to its callbacks (entries of one listener in bind order).
//
// Delivery runs over a stable view of the entries:
//  - an entry bound during a pass is not called by that pass (each entry carries the
//    generation in which it was bound; a pass only calls entries older than its start);
//  - an entry removed during a pass (unbound, its listener destroyed, or the running
//    callback's own) is only marked dead and never called again; dead entries are erased
//    when the outermost pass ends, so a running callback's function object is never
//    destroyed under it.
// Nested passes (a callback that writes the value again on a non-deferring thread) obey the
// same rules. Message-thread only, like binding itself: no lock.
template <typename... Args>
class ListenerList
{
public:
    using Callback = std::function<void (Args...)>;

    ListenerList() = default;
    ListenerList (const ListenerList&) = delete;
    ListenerList& operator= (const ListenerList&) = delete;

    // Adds an entry after every existing entry of the same listener.
    void add (BWListener* listener, Callback callback)
    {
        // std::multimap::emplace inserts at the upper end of the equal range.
        entries.emplace (listener, Entry { std::move (callback), ++generation, true });
    }

    // Removes every entry of the listener (the whole range of equal keys).
    void remove (BWListener* listener)
    {
        auto range = entries.equal_range (listener);

        if (passDepth == 0)
        {
            entries.erase (range.first, range.second);
            return;
        }

        for (auto it = range.first; it != range.second; ++it)
        {
            if (it->second.alive)
            {
                it->second.alive = false;
                ++deadEntries;
            }
        }
    }

    // Calls every live entry bound before this pass started, in map order, each with fresh
    // copies of the arguments (the callbacks take them by value).
    template <typename... Snapshot>
    void call (const Snapshot&... snapshot)
    {
        if (entries.empty())
            return;

        const auto startGeneration = generation;
        PassGuard guard { *this };

        for (auto it = entries.begin(); it != entries.end(); ++it)
        {
            auto& entry = it->second;

            if (! entry.alive || entry.generation > startGeneration)
                continue;

            entry.callback (snapshot...);
        }
    }

    // Number of live entries (of one listener, or of all).
    std::size_t size() const noexcept { return entries.size() - deadEntries; }

    std::size_t count (BWListener* listener) const
    {
        std::size_t n = 0;
        auto range = entries.equal_range (listener);

        for (auto it = range.first; it != range.second; ++it)
            n += it->second.alive ? 1 : 0;

        return n;
    }

    bool empty() const noexcept { return size() == 0; }

private:
    struct Entry
    {
        Callback callback;
        std::uint64_t generation;
        bool alive;
    };

    struct PassGuard
    {
        ListenerList& list;

        explicit PassGuard (ListenerList& l) noexcept : list (l) { ++list.passDepth; }

        ~PassGuard()
        {
            if (--list.passDepth == 0 && list.deadEntries != 0)
                list.eraseDead();
        }
    };

    void eraseDead()
    {
        for (auto it = entries.begin(); it != entries.end();)
        {
            if (it->second.alive)
                ++it;
            else
                it = entries.erase (it);
        }

        deadEntries = 0;
    }

    std::multimap<BWListener*, Entry> entries;
    std::uint64_t generation = 0;
    int passDepth = 0;
    std::size_t deadEntries = 0;
};

template <typename F>
struct IsMemberFunctionPointer : std::is_member_function_pointer<std::decay_t<F>>
{
};
} // namespace bwdetail

// Base of every object that binds callbacks to values and signals.
class BWListener
{
public:
    BWListener() = default;
    BWListener (const BWListener&) = delete;
    BWListener& operator= (const BWListener&) = delete;

    // Unbinds this listener from everything it was bound to, in binding order. An object
    // bound twice receives two unbind calls; the second finds nothing.
    virtual ~BWListener()
    {
        for (auto* object : boundObjects)
            object->unbind (this);

        boundObjects.clear();
        boundObjects.shrink_to_fit();
    }

    // Turns a member function pointer and an object into a callable that calls that member
    // on that object with the arguments it receives.
    template <typename MemberFunction>
    struct MemberFunctionTrait;

    // Binds a callback to a value. The callback is one of:
    //  - a callable taking the value (by value or by constant reference);
    //  - a member function of the listener's class taking nothing (the value is dropped);
    //  - a member function of the listener's class taking the value (wrapped through
    //    MemberFunctionTrait::bind_this with this listener as the object).
    // TriggerNotification::yes calls the callback once, at once, with the current contents,
    // before registering it; it leaves the value's `notified` flag alone.
    template <typename T, typename U, typename F>
    void bind (BWValue<T, U>& value, F&& callback, TriggerNotification trigger);

    // Binds a callback to a signal: a callable taking the signal's arguments or nothing, or a
    // member function of the listener's class taking the arguments or nothing. Binding never
    // calls the callback.
    template <typename Policy, typename... Args, typename F>
    void bind (BWBasicSignal<Policy, Args...>& signal, F&& callback);

    // Every object this listener bound to, one entry per bind, in binding order.
    std::vector<Unbindable*> boundObjects;

private:
    template <typename... Args, typename F>
    std::function<void (Args...)> wrapCallback (F&& callback);
};

template <typename C, typename R, typename... A>
struct BWListener::MemberFunctionTrait<R (C::*) (A...)>
{
    using Class = C;
    static constexpr std::size_t arity = sizeof...(A);

    static auto bind_this (R (C::*function) (A...), C* object)
    {
        return [function, object] (A... args) -> R { return (object->*function) (std::forward<A> (args)...); };
    }
};

template <typename C, typename R, typename... A>
struct BWListener::MemberFunctionTrait<R (C::*) (A...) const>
{
    using Class = C;
    static constexpr std::size_t arity = sizeof...(A);

    static auto bind_this (R (C::*function) (A...) const, const C* object)
    {
        return [function, object] (A... args) -> R { return (object->*function) (std::forward<A> (args)...); };
    }
};

template <typename C, typename R, typename... A>
struct BWListener::MemberFunctionTrait<R (C::*) (A...) noexcept>
{
    using Class = C;
    static constexpr std::size_t arity = sizeof...(A);

    static auto bind_this (R (C::*function) (A...) noexcept, C* object)
    {
        return [function, object] (A... args) -> R { return (object->*function) (std::forward<A> (args)...); };
    }
};

template <typename C, typename R, typename... A>
struct BWListener::MemberFunctionTrait<R (C::*) (A...) const noexcept>
{
    using Class = C;
    static constexpr std::size_t arity = sizeof...(A);

    static auto bind_this (R (C::*function) (A...) const noexcept, const C* object)
    {
        return [function, object] (A... args) -> R { return (object->*function) (std::forward<A> (args)...); };
    }
};

template <typename... Args, typename F>
std::function<void (Args...)> BWListener::wrapCallback (F&& callback)
{
    using Fn = std::decay_t<F>;

    if constexpr (std::is_member_function_pointer_v<Fn>)
    {
        using Trait = MemberFunctionTrait<Fn>;
        using Class = typename Trait::Class;
        static_assert (std::is_base_of_v<BWListener, Class>,
                       "a member function callback must belong to the listener's class");
        auto* object = static_cast<Class*> (this);

        if constexpr (Trait::arity == 0)
        {
            return [function = Fn (callback), object] (Args...) { (object->*function)(); };
        }
        else
        {
            auto bound = Trait::bind_this (callback, object);
            static_assert (std::is_invocable_v<decltype (bound)&, Args...>,
                           "the member function must take the value or the signal's arguments");
            return [bound] (Args... args) { bound (std::move (args)...); };
        }
    }
    else if constexpr (std::is_invocable_v<Fn&, Args...>)
    {
        if constexpr (std::is_void_v<std::invoke_result_t<Fn&, Args...>>)
            return std::function<void (Args...)> (std::forward<F> (callback));
        else
            return [f = Fn (std::forward<F> (callback))] (Args... args) mutable { f (std::move (args)...); };
    }
    else
    {
        static_assert (std::is_invocable_v<Fn&>,
                       "a callback must take the value (or the signal's arguments) or nothing");
        return [f = Fn (std::forward<F> (callback))] (Args...) mutable { f(); };
    }
}

template <typename T, typename U, typename F>
void BWListener::bind (BWValue<T, U>& value, F&& callback, TriggerNotification trigger)
{
    auto wrapped = wrapCallback<T> (std::forward<F> (callback));

    if (trigger == TriggerNotification::yes)
        wrapped (value.get());

    value.addListenerEntry (this, std::move (wrapped));
    boundObjects.push_back (&value);
}

template <typename Policy, typename... Args, typename F>
void BWListener::bind (BWBasicSignal<Policy, Args...>& signal, F&& callback)
{
    signal.addListenerEntry (this, wrapCallback<Args...> (std::forward<F> (callback)));
    boundObjects.push_back (&signal);
}
