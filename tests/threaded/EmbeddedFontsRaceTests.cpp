#include "editor/look/Fonts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Two threads asking for the fonts for the first time at once must share one set: the holder
// makes look-up and creation a single step.
TEST (EmbeddedFontsRace, ConcurrentFirstUsersShareOneInstance)
{
    constexpr int rounds = 12;

    for (int round = 0; round < rounds; ++round)
    {
        std::atomic<int> ready { 0 };
        std::shared_ptr<EmbeddedFonts> seen[2];
        juce::Typeface::Ptr faces[2];

        auto user = [&] (int index)
        {
            ready.fetch_add (1);

            while (ready.load() < 2)
                std::this_thread::yield();

            seen[index] = EmbeddedFonts::get();
            faces[index] = makeFont (FontWeight::semiBold, 12.0f).getTypefacePtr();
        };

        std::thread a (user, 0), b (user, 1);
        a.join();
        b.join();

        ASSERT_NE (seen[0], nullptr);
        EXPECT_EQ (seen[0], seen[1]) << "round " << round;
        EXPECT_EQ (faces[0], faces[1]) << "round " << round;
    }
}
