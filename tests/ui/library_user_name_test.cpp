/*
 * Checks BWUserName. fromPasswordEntry keeps the gecos text up to its first comma, trimmed; it
 * falls back to the login when that is empty or null, and gives an empty string when both are. A
 * test source stands in for fullName until an empty one is set.
 */
#include "ui/library/BWUserName.h"

#include <gtest/gtest.h>

#include <string>

namespace library_user_name_test
{

TEST (UserName, FullNameFromThePasswordEntry)
{
    struct Case
    {
        const char* gecos;
        const char* login;
        const char* expected;
    };

    const Case cases[] = {
        { "Ada Lovelace,Room 1,555-1234,,", "ada", "Ada Lovelace" },
        { "Ada Lovelace", "ada", "Ada Lovelace" },
        { "  Ada  ,x", "ada", "Ada" },
        { ",Room 1", "ada", "ada" },
        { "", "ada", "ada" },
        { nullptr, "ada", "ada" },
        { "Zoë Ñúñez", "zoe", "Zoë Ñúñez" },
        { nullptr, nullptr, "" },
        { "", "", "" },
    };

    for (const auto& c : cases)
    {
        // A std::string cannot be built from a null pointer, so nulls are printed as "(null)".
        SCOPED_TRACE (std::string (c.gecos != nullptr ? c.gecos : "(null)") + " / " + (c.login != nullptr ? c.login : "(null)"));
        EXPECT_EQ (BWUserName::fromPasswordEntry (c.gecos, c.login), juce::String::fromUTF8 (c.expected));
    }
}

TEST (UserName, ATestSourceStandsInUntilCleared)
{
    const auto system = BWUserName::systemFullName();
    BWUserName::setSourceForTests ([] { return juce::String ("Test Person"); });
    EXPECT_EQ (BWUserName::fullName(), "Test Person");
    BWUserName::setSourceForTests ({});
    EXPECT_EQ (BWUserName::fullName(), system);
}
} // namespace library_user_name_test
