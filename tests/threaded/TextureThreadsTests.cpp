#include "editor/look/Textures.h"
#include "support/ReferenceTextures.h"

#include <gtest/gtest.h>

// The vein texture shares its rows out between threads; under ThreadSanitizer this shows that
// they touch nothing in common, and the result must still be the plain computation's.
TEST (TextureThreads, VeinRowsOnSeveralThreadsGiveThePlainResult)
{
    constexpr int size = 512;
    const auto fast = renderNoiseTexture (size);
    const auto plain = renderNoiseTextureReference (size);
    int differing = 0;

    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            differing += fast.getPixelAt (x, y) != plain.getPixelAt (x, y) ? 1 : 0;

    EXPECT_EQ (differing, 0);
}
