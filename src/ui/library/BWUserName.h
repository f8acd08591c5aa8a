#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The user's display name, which a new pack offers as its author.
namespace BWUserName
{
// The full name from a password entry's comment field (up to its first comma, trimmed),
// else the login name, else empty. Either may be null.
juce::String fromPasswordEntry (const char* gecos, const char* login);

// The current user's name from the system's password database.
juce::String systemFullName();

// What views call: the system's name unless a test put a source of its own in place
// (an empty function restores the system's).
juce::String fullName();
void setSourceForTests (std::function<juce::String()> source);
} // namespace BWUserName
