/*
 * Reads and writes ";"-joined decimal lists. readIntList walks the UTF-8 text once, calls readInt
 * at the start of each item, and then jumps past the next ';'.
 */
#include "plugin/BWTextLists.h"

#include <cstdint>
#include <cstring>
#include <limits>

juce::String writeIntList (const std::vector<int>& values)
{
    juce::String text;

    for (std::size_t i = 0; i < values.size(); ++i)
    {
        if (i > 0)
            text << ";";

        text << values[i];
    }

    return text;
}

int readInt (juce::StringRef text) noexcept
{
    auto p = text.text.findEndOfWhitespace();
    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    // limit is INT_MAX + 1, that is 2147483648. Once value reaches it, further digits are ignored,
    // so the int64 cannot overflow. "-2147483648" still gives INT_MIN, and "99999999999" saturates
    // to INT_MAX.
    constexpr std::int64_t limit = (std::int64_t) std::numeric_limits<int>::max() + 1;
    std::int64_t value = 0;

    for (;;)
    {
        const auto c = *p;

        if (c < '0' || c > '9')
            break;

        if (value < limit)
            value = value * 10 + (std::int64_t) (c - '0');

        ++p;
    }

    if (negative)
        value = -value;

    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();

    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();

    return (int) value;
}

std::vector<int> readIntList (const juce::String& text, std::size_t maxItems)
{
    std::vector<int> values;

    if (text.isEmpty())
        return values;

    // One walk over the UTF-8 bytes: ';' never occurs inside a multi-byte character, and
    // readInt stops at the first character that is not part of the number.
    const char* item = text.toRawUTF8();

    while (values.size() < maxItems)
    {
        // An item is read up to its first non-digit, so "1;;2" gives 1, 0, 2, and a trailing ";"
        // adds a 0.
        values.push_back (readInt (juce::StringRef (juce::String::CharPointerType (item))));
        const char* separator = std::strchr (item, ';');

        if (separator == nullptr)
            break;

        item = separator + 1;
    }

    return values;
}
