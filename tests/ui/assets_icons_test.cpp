/*
 * Tests BWAssets' icon getters: pair getters hand out a pressed and a normal drawable, and single
 * getters hand out one. Each slot must return the same pointer on every call, draw in its listed
 * colour and differ from every other slot. fillEveryCache calls every getter in one pass, and
 * drawnIn renders a drawable to check its pixel colours. Two checks need empty caches, so runChild
 * starts this executable again with a role in TUNEHIVE_ASSETS_CHILD and a one-test filter. The
 * AssetsChild tests skip unless that role is set, and the parent test judges the child by its
 * output and exit code.
 */
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/kit/BWAssets.h"
#include "ui/kit/BWDrawableHelpers.h"
#include "UiHarness.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace assets_icons_test
{

namespace
{
// Colours are written as 0xAARRGGBB; drawnIn compares only their red, green and blue channels.
constexpr juce::uint32 muted = 0xff8685be;  // normal variants
constexpr juce::uint32 bright = 0xffeeeeee; // pressed variants
constexpr juce::uint32 accent = 0xff815bf4;
constexpr juce::uint32 dim = 0xff4e4d7c;
constexpr juce::uint32 white = 0xffffffff;
constexpr juce::uint32 red = 0xffff4576;

// One row per two-variant getter: pressedColour is checked against get(true) and normalColour
// against get(false).
struct PairGetter
{
    const char* name;
    const juce::Drawable* (*get) (bool);
    juce::uint32 pressedColour;
    juce::uint32 normalColour;
};

struct SingleGetter
{
    const char* name;
    const juce::Drawable* (*get)();
    juce::uint32 colour; // 0: several colours (gradients, images)
};

const std::vector<PairGetter>& pairGetters()
{
    using namespace BWAssets;
    // Built on the first call and kept for the whole process, so the row addresses stay fixed.
    static const std::vector<PairGetter> table {
        { "Load", getLoadIcon, bright, muted },
        { "Save", getSaveIcon, bright, muted },
        { "Undo", getUndoIcon, bright, muted },
        { "Settings", getSettingsIcon, bright, muted },
        { "Resize", getResizeIcon, bright, muted },
        { "DropDownDownArrow", getDropDownDownArrowIcon, bright, muted },
        { "DiceRandomize", getDiceRandomizeIcon, bright, muted },
        { "Trigger", getTriggerIcon, bright, muted },
        { "TriggerViolet", getTriggerVioletIcon, accent, muted },
        { "MagnifyingGlass", getMagnifyingGlassIcon, bright, muted },
        { "InfinitySmall", getInfinitySmallIcon, bright, muted },
        { "Reset", getResetIcon, bright, muted },
        { "Lock", getLockIcon, bright, muted },
        { "Pads", getPadsIcon, bright, muted },
        { "LockChord", getLockChordIcon, bright, muted },
        { "Duplicate", getDuplicateIcon, bright, muted },
        { "Close", getCloseIcon, bright, muted },
        { "Infinity", getInfinityIcon, bright, muted },
        { "Edit", getEditIcon, bright, muted },
        { "SequencerArrowLeft", getSequencerArrowLeftIcon, bright, muted },
        { "SequencerArrowRight", getSequencerArrowRightIcon, bright, muted },
        { "ArrowLeft", getArrowLeftIcon, bright, muted },
        { "ArrowRight", getArrowRightIcon, bright, muted },
        { "Robot", getRobotIcon, bright, muted },
        { "Human", getHumanIcon, bright, muted },
        { "CopySequence", getCopySequenceIcon, bright, muted },
        { "ClearSequence", getClearSequenceIcon, bright, muted },
        { "KeyboardArrowLeft", getKeyboardArrowLeftIcon, bright, muted },
        { "KeyboardArrowRight", getKeyboardArrowRightIcon, bright, muted },
        { "MidiSocket", getMidiSocketIcon, bright, muted },
        { "ExportPreset", getExportPresetIcon, bright, muted },
        { "ArrowFillDown", getArrowFillDownIcon, bright, muted },
        { "ArrowFillUp", getArrowFillUpIcon, bright, muted },
        { "ArrowFillLeft", getArrowFillLeftIcon, bright, muted },
        { "ArrowFillRight", getArrowFillRightIcon, bright, muted },
        { "DropDownUpControlArrow", getDropDownUpControlArrowIcon, bright, muted },
        { "DropDownDownControlArrow", getDropDownDownControlArrowIcon, bright, muted },
        { "Erase", getEraseIcon, bright, muted },
        { "Favorite", getFavoriteIcon, bright, muted },
        { "Plus", getPlusIcon, bright, muted },
        { "DropDownUpArrow", getDropDownUpArrowIcon, bright, muted },
        { "LockDark", getLockDarkIcon, accent, dim },
        { "SmartPreset", getSmartPresetIcon, bright, muted },
        { "Bend", getBendIcon, bright, muted },
    };
    return table;
}

const std::vector<SingleGetter>& singleGetters()
{
    using namespace BWAssets;
    static const std::vector<SingleGetter> table {
        { "Play", getPlayIcon, muted },
        { "Stop", getStopIcon, muted },
        { "Logo", getLogo, bright },
        { "DiceSmall", getDiceSmallIcon, white },
        { "DropDownUpControlArrowChordEditor", getDropDownUpControlArrowChordEditorIcon, muted },
        { "DropDownDownControlArrowChordEditor", getDropDownDownControlArrowChordEditorIcon, muted },
        { "PadChord", getPadChordIcon, bright },
        { "PadArp", getPadArpIcon, bright },
        { "Keyboard", getKeyboardIcon, muted },
        { "PadsSettings", getPadsSettingsIcon, muted },
        { "CloseRed", getCloseRedIcon, red },
        { "Menu", getMenuIcon, muted },
        { "ChordsCount", getChordsCountIcon, muted },
        { "Hihat", getHihatIcon, muted },
        { "WhiteGlow", getWhiteGlowImage, 0 },
        { "RingGlow", getRingGlowIcon, 0 },
        { "PresetArrowDown", getPresetArrowDownIcon, muted },
        { "PresetArrowUp", getPresetArrowUpIcon, muted },
        { "ComboButton", getComboButtonIcon, muted },
        { "Pack", getPackIcon, muted },
        { "FluidSettings", getFluidSettingsIcon, muted },
    };
    return table;
}

// Every drawable the getters hand out, pair getters' pressed variant first, in table order.
// With `backwards` the getters are called in the opposite order but the result keeps table
// order, so two threads can start at opposite ends and still compare their results.
std::vector<const juce::Drawable*> fillEveryCache (bool backwards = false)
{
    std::vector<std::function<const juce::Drawable*()>> calls;
    for (const auto& g : pairGetters())
    {
        // The lambdas hold references to these rows, which stay valid because the tables are
        // static; the pressed variant comes before the normal one.
        calls.push_back ([&g] { return g.get (true); });
        calls.push_back ([&g] { return g.get (false); });
    }
    for (const auto& g : singleGetters())
        calls.push_back ([&g] { return g.get(); });

    // Sized up front so each call writes its own index. With three calls, backwards runs calls 2,
    // 1, 0 but fills all[2], all[1], all[0], giving the same order as forwards.
    std::vector<const juce::Drawable*> all (calls.size());
    for (std::size_t n = 0; n < calls.size(); ++n)
    {
        const auto i = backwards ? calls.size() - 1 - n : n;
        all[i] = calls[i]();
    }
    return all;
}

// Renders the drawable into a transparent square and checks its fully opaque pixels (the
// anti-aliased edges are left out): every one within a rounding step of `expected`, and at
// least some of them.
::testing::AssertionResult drawnIn (const juce::Drawable& drawable, juce::uint32 expected)
{
    // true clears the image to transparent, so only what the drawable paints has alpha.
    juce::Image image (juce::Image::ARGB, 64, 64, true);
    {
        juce::Graphics g (image);
        drawable.drawWithin (g, { 0.0f, 0.0f, 64.0f, 64.0f }, juce::RectanglePlacement::centred, 1.0f);
    }
    const juce::Colour want (expected);
    int opaque = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getAlpha() != 255)
                continue;
            ++opaque;
            // The largest channel gap decides. Against muted 0x8685be, a pixel of 0x8685c1 differs
            // by 3 in blue and fails, while 0x8786bd passes.
            const int diff = juce::jmax (std::abs (c.getRed() - want.getRed()),
                                         std::abs (c.getGreen() - want.getGreen()),
                                         std::abs (c.getBlue() - want.getBlue()));
            if (diff > 2)
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is "
                                                     << c.toDisplayString (true) << ", expected "
                                                     << want.toDisplayString (true);
        }
    // Fewer than 20 opaque pixels fails, so a drawable that paints next to nothing cannot pass by
    // leaving no pixels to check.
    if (opaque < 20)
        return ::testing::AssertionFailure() << "only " << opaque << " opaque pixels";
    return ::testing::AssertionSuccess();
}

bool isChildRun (const char* role)
{
    const char* value = std::getenv ("TUNEHIVE_ASSETS_CHILD");
    // An unset variable or any other value means a normal run.
    return value != nullptr && juce::String (value) == role;
}

struct ChildResult
{
    juce::String output;
    // Stays -1, with empty output, when the child could not be started.
    int exitCode = -1;
};

// Runs this test executable again with one test selected, so it starts with empty caches.
// The one test runs whole: a shard of the parent's run (GoogleTest's sharding variables, which
// the child would inherit) might not hold it.
ChildResult runChild (const char* role, const char* filter)
{
    // The shard variables are saved and removed before the start, so the child inherits none of
    // them, then put back for the rest of this run.
    std::vector<std::pair<const char*, std::string>> sharding;
    for (const char* name : { "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX" })
        if (const char* value = std::getenv (name))
            sharding.emplace_back (name, value);
    for (const auto& variable : sharding)
        unsetenv (variable.first);

    // setenv and unsetenv are POSIX calls. The role is set only around the start, so the child
    // inherits it and later tests in this process do not see it.
    setenv ("TUNEHIVE_ASSETS_CHILD", role, 1);
    juce::ChildProcess child;
    const auto exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const bool started = child.start (juce::StringArray { exe.getFullPathName(), juce::String ("--gtest_filter=") + filter });
    unsetenv ("TUNEHIVE_ASSETS_CHILD");
    for (const auto& variable : sharding)
        setenv (variable.first, variable.second.c_str(), 1);

    ChildResult result;
    if (! started)
        return result;
    // Output is read until the child closes it, then the wait allows up to 60 seconds before the
    // exit code is taken.
    result.output = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    result.exitCode = (int) child.getExitCode();
    return result;
}
} // namespace

TEST (AssetsIconGetters, PairsKeepOnePointerPerVariantAndTheirColours)
{
    for (const auto& g : pairGetters())
    {
        SCOPED_TRACE (g.name);
        const auto* pressed = g.get (true);
        const auto* normal = g.get (false);
        ASSERT_NE (pressed, nullptr);
        ASSERT_NE (normal, nullptr);
        // A second call must return the very same pointer, not a new drawable.
        EXPECT_EQ (g.get (true), pressed);
        EXPECT_EQ (g.get (false), normal);
        // The pressed and normal variants must be separate drawables.
        EXPECT_NE (pressed, normal);

        EXPECT_TRUE (drawnIn (*pressed, g.pressedColour));
        EXPECT_TRUE (drawnIn (*normal, g.normalColour));
    }
}

TEST (AssetsIconGetters, SingleSlotsKeepOnePointerAndTheirColour)
{
    for (const auto& g : singleGetters())
    {
        SCOPED_TRACE (g.name);
        const auto* drawable = g.get();
        ASSERT_NE (drawable, nullptr);
        EXPECT_EQ (g.get(), drawable);
        EXPECT_FALSE (drawable->getDrawableBounds().isEmpty());
        // Rows with colour 0 skip the colour check but must still have non-empty bounds.
        if (g.colour != 0)
        {
            EXPECT_TRUE (drawnIn (*drawable, g.colour));
        }
    }
}

TEST (AssetsIconGetters, EverySlotIsItsOwnDrawable)
{
    // The violet trigger and the plain trigger share their normal artwork but not their slot.
    EXPECT_NE (BWAssets::getTriggerVioletIcon (false), BWAssets::getTriggerIcon (false));
    EXPECT_NE (BWAssets::getTriggerVioletIcon (true), BWAssets::getTriggerIcon (true));

    const auto all = fillEveryCache();
    const std::set<const juce::Drawable*> distinct (all.begin(), all.end());
    // Equal sizes mean no pointer repeats across the slots.
    EXPECT_EQ (distinct.size(), all.size());
    // This also shows every getter was called: 44 pairs give 88 drawables and 21 singles give 21,
    // 109 in all.
    EXPECT_EQ (all.size(), pairGetters().size() * 2 + singleGetters().size());
}

TEST (AssetsIconGetters, RingGlowIsBrighterOnOneSide)
{
    // It is drawn rotating: a ring lit evenly would show no motion.
    juce::Image image (juce::Image::ARGB, 96, 96, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        BWAssets::getRingGlowIcon()->drawWithin (g, { 0.0f, 0.0f, 96.0f, 96.0f }, juce::RectanglePlacement::centred, 1.0f);
    }
    auto brightnessOnRing = [&image] (float degrees)
    {
        const auto a = juce::degreesToRadians (degrees);
        // A point 32 pixels from the centre. With y pointing down, -50 degrees lands near (68,
        // 23), up and to the right, and 130 degrees lands near (27, 72) on the opposite side.
        const auto p = juce::Point<float> (48.0f, 48.0f) + juce::Point<float> (std::cos (a), std::sin (a)) * 32.0f;
        return image.getPixelAt ((int) p.x, (int) p.y).getPerceivedBrightness();
    };
    // Perceived brightness runs from 0 to 1, so the lit side must beat the opposite side by more
    // than 0.3.
    EXPECT_GT (brightnessOnRing (-50.0f), brightnessOnRing (130.0f) + 0.3f);
}

TEST (AssetsDrawableHelper, DrawsIntoTheRectangleAndNothingForNull)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);

    // A null drawable, an empty rectangle and zero opacity must each leave every pixel
    // transparent.
    drawDrawableWithin (g, nullptr, { 0.0f, 0.0f, 40.0f, 40.0f });
    drawDrawableWithin (g, BWAssets::getStopIcon(), {});
    drawDrawableWithin (g, BWAssets::getStopIcon(), { 0.0f, 0.0f, 40.0f, 40.0f }, juce::RectanglePlacement::centred, 0.0f);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;

    // The stop square fills the middle of its box; nothing lands outside the rectangle.
    drawDrawableWithin (g, BWAssets::getStopIcon(), { 20.0f, 0.0f, 20.0f, 20.0f }, juce::RectanglePlacement::centred, 0.5f);
    // The box spans x 20..40 and y 0..20, so (30, 10) is its middle. Opacity 0.5 gives alpha near
    // 128 of 255, and the colour components checked are those of muted.
    const auto centre = image.getPixelAt (30, 10);
    EXPECT_NEAR (centre.getAlpha(), 128, 2);
    EXPECT_NEAR (centre.getRed(), 0x86, 3);
    EXPECT_NEAR (centre.getGreen(), 0x85, 3);
    EXPECT_NEAR (centre.getBlue(), 0xbe, 3);
    // (10, 10) lies left of the box and (30, 30) lies below it.
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (30, 30).getAlpha(), 0);
}

// Child side of the next test: two threads make the first calls at once.
TEST (AssetsChild, TwoThreadsFirstCall)
{
    // In a normal run this test skips; only runChild sets the role.
    if (! isChildRun ("two-threads"))
        GTEST_SKIP() << "runs only as a child process of FirstCallsFromTwoThreadsShareEverySlot";

    // Drawables are built on two worker threads on purpose; JUCE's debug check that the
    // message thread is locked does not apply to parsing that touches no component.
    uitest::AllowJuceAssertions offTheMessageThread;

    // A spin barrier: each thread counts itself in and yields until both have, so their first
    // getter calls start together.
    std::atomic<int> ready { 0 };
    std::vector<const juce::Drawable*> seen[2];
    // Indexed by thread, then by getter: 0 bold, 1 semibold, 2 extrabold.
    juce::Typeface* faces[2][3] {};
    auto worker = [&] (int index)
    {
        ready.fetch_add (1);
        while (ready.load() < 2)
            std::this_thread::yield();
        // The threads walk the getters from opposite ends, so they also parse different
        // resources at the same time, not only race for the same one.
        const bool backwards = index == 1;
        juce::Font (*const getters[]) (float) { BWAssets::getBoldFont, BWAssets::getSemiBoldFont, BWAssets::getExtraBoldFont };
        for (int n = 0; n < 3; ++n)
        {
            // Thread 1 calls the getters in the order 2, 1, 0 but stores each result by getter
            // index, so the two rows line up.
            const int i = backwards ? 2 - n : n;
            faces[index][i] = getters[i] (12.0f).getTypefacePtr().get();
        }
        seen[index] = fillEveryCache (backwards);
    };
    std::thread a (worker, 0);
    std::thread b (worker, 1);
    a.join();
    b.join();

    // If the racing threads built two drawables for one slot, the pointers here would differ.
    EXPECT_EQ (seen[0], seen[1]);
    for (const auto* d : seen[0])
        EXPECT_NE (d, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NE (faces[0][i], nullptr);
        EXPECT_EQ (faces[0][i], faces[1][i]);
    }
}

TEST (AssetsIconGetters, FirstCallsFromTwoThreadsShareEverySlot)
{
    const auto result = runChild ("two-threads", "AssetsChild.TwoThreadsFirstCall");
    EXPECT_EQ (result.exitCode, 0) << result.output;
    // One test must have passed in the child; SKIPPED would mean the role never reached it.
    EXPECT_TRUE (result.output.contains ("[  PASSED  ] 1 test")) << result.output;
    EXPECT_FALSE (result.output.contains ("SKIPPED")) << result.output;
    // A ThreadSanitizer report appears in the output only in a build with that sanitizer.
    EXPECT_FALSE (result.output.contains ("ThreadSanitizer")) << result.output;
}

// Child side of the exit test: fill every cache, then let main shut JUCE's GUI down and
// return, so the caches are destroyed by the process's exit handlers.
TEST (AssetsChild, FillEveryCacheThenExit)
{
    if (! isChildRun ("exit"))
        GTEST_SKIP() << "runs only as a child process of CachesAreDestroyedCleanlyAtExit";

    for (const auto* d : fillEveryCache())
        EXPECT_NE (d, nullptr);
    // Measuring text makes each typeface load, so the font caches are filled as well as the
    // drawable ones.
    EXPECT_GT (BWAssets::getBoldFont (10.0f).getStringWidthFloat ("Tunehive"), 0.0f);
    EXPECT_GT (BWAssets::getSemiBoldFont (10.0f).getStringWidthFloat ("Tunehive"), 0.0f);
    EXPECT_GT (BWAssets::getExtraBoldFont (10.0f).getStringWidthFloat ("Tunehive"), 0.0f);
}

TEST (AssetsIconGetters, CachesAreDestroyedCleanlyAtExit)
{
    const auto result = runChild ("exit", "AssetsChild.FillEveryCacheThenExit");
    EXPECT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("[  PASSED  ] 1 test")) << result.output;
    EXPECT_FALSE (result.output.contains ("SKIPPED")) << result.output;
    // These are the failure markers of JUCE's leak detector, JUCE assertions, AddressSanitizer and
    // UndefinedBehaviorSanitizer; the sanitizer ones appear only in such builds.
    EXPECT_FALSE (result.output.containsIgnoreCase ("leaked")) << result.output;
    EXPECT_FALSE (result.output.contains ("JUCE Assertion")) << result.output;
    EXPECT_FALSE (result.output.contains ("ERROR: AddressSanitizer")) << result.output;
    EXPECT_FALSE (result.output.contains ("runtime error")) << result.output;
}
} // namespace assets_icons_test
