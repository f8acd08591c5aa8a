/*
 * Checks BWPalette's 67 colours one by one against literal ARGB values, and the two menu colours
 * defined beside the table.
 */
#include <gtest/gtest.h>

#include "ui/kit/BWPalette.h"

namespace assets_palette_test
{

// The views name palette entries by literal index, so every index must hold its own value,
// including the entries that repeat another's value.
TEST (AssetsPalette, EveryEntryHoldsItsColour)
{
    static constexpr juce::uint32 expected[] {
        // Seven entries per row, with the index range at the end. Repeated values, such as entries
        // 0 and 1 or entries 31 and 32, are each still checked at their own index.
        0xff373664u, 0xff373664u, 0xff211d38u, 0xff2f2c4au, 0xff32305du, 0xff302e58u, 0xff2a2746u, // 0-6
        0xff43417bu, 0xff272549u, 0xff296875u, 0xff01ffa8u, 0xff1d1d36u, 0xff24213au, 0xff7058deu, // 7-13
        0xff262445u, 0xff463a42u, 0xffedb176u, 0xffff4576u, 0xff00ffa8u, 0xff3a386bu, 0xff2d2b49u, // 14-20
        0xff7056dfu, 0xff392c69u, 0xffef4775u, 0xff5c2865u, 0xff815bf4u, 0xff6540adu, 0xff925cfcu, // 21-27
        0xff3a386bu, 0xff2b2850u, 0xff8783a8u, 0xffeeeeeeu, 0xffeeeeeeu, 0xff8685beu, 0xff2b2850u, // 28-34
        0xff9775ffu, 0xff6143bbu, 0xff3fff9eu, 0xff2b2850u, 0xff32305du, 0xff3a386bu, 0xff272549u, // 35-41
        0xff22203fu, 0xff242442u, 0xff32305du, 0xff4f46a3u, 0xff936debu, 0xff5c59aau, 0xff888888u, // 42-48
        0xff6c6ca0u, 0xff2b2d4du, 0xff414367u, 0xff656393u, 0xff5f5e88u, 0xff414367u, 0xff2b2850u, // 49-55
        0xff2b2d4du, 0xff1a1c30u, 0xff1a1c30u, 0xff1d1d36u, 0xff131321u, 0xff151527u, 0xff2a2b44u, // 56-62
        0xfff55464u, 0xffff5a50u, 0xfff55464u, 0xff4e4d7cu,                                        // 63-66
    };
    // The static_assert pins the literal table to 67 entries. The ASSERT then stops the test
    // before indexing if the palette's size differs.
    static_assert (std::size (expected) == 67);
    ASSERT_EQ (palette.size(), std::size (expected));

    for (std::size_t i = 0; i < palette.size(); ++i)
        EXPECT_EQ (palette[i].getARGB(), expected[i]) << "palette entry " << i;
}

TEST (AssetsPalette, MenuColoursStandApart)
{
    // These values equal palette entries 4 and 0, yet they are checked as separate colours.
    EXPECT_EQ (menuHighlightColour.getARGB(), 0xff32305du);
    EXPECT_EQ (menuBackgroundColour.getARGB(), 0xff373664u);
}
} // namespace assets_palette_test
