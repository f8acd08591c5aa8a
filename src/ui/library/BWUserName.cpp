/*
 * Finds the user's display name. fullName asks a test source if one is set; otherwise it reads the
 * effective user's password entry and prefers the full name in its comment field over the login.
 */
#include "ui/library/BWUserName.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace
{
std::function<juce::String()>& testSource()
{
    static std::function<juce::String()> source;
    return source;
}
} // namespace

namespace BWUserName
{
juce::String fromPasswordEntry (const char* gecos, const char* login)
{
    if (gecos != nullptr)
    {
        // "Full Name,Office" gives "Full Name".
        const auto full = juce::String::fromUTF8 (gecos).upToFirstOccurrenceOf (",", false, false).trim();

        if (full.isNotEmpty())
            return full;
    }

    return login != nullptr ? juce::String::fromUTF8 (login).trim() : juce::String();
}

juce::String systemFullName()
{
    passwd entry {};
    passwd* found = nullptr;
    const auto suggested = ::sysconf (_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no size to suggest; 16384 bytes are used then.
    std::vector<char> buffer ((size_t) (suggested > 0 ? suggested : 16384));

    // A failed lookup or a missing entry yields an empty name.
    if (::getpwuid_r (::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};

    return fromPasswordEntry (entry.pw_gecos, entry.pw_name);
}

juce::String fullName()
{
    if (auto& source = testSource())
        return source();

    return systemFullName();
}

void setSourceForTests (std::function<juce::String()> source)
{
    testSource() = std::move (source);
}
} // namespace BWUserName
