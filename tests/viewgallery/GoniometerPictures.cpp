// Pictures of the vectorscope: no signal, a mono line, a healthy stereo mix, a very wide spread
// and a signal that cancels in mono.

#include "ViewGallery.h"

#include "editor/views/Goniometer.h"

#include <cmath>

namespace
{
constexpr int size = 254, ticks = 12, pointsPerTick = 800;

// width 0 gives a mono signal, 1 independent channels; flip inverts the right channel.
std::function<void (juce::Component&)> feed (float level, float width, bool flip)
{
    return [=] (juce::Component& component)
    {
        auto& scope = dynamic_cast<Goniometer&> (component);
        juce::Random random (1234);
        std::vector<ScopePoint> points ((size_t) pointsPerTick);
        double phase = 0.0;

        for (int tick = 0; tick < ticks; ++tick)
        {
            for (auto& p : points)
            {
                phase += 0.031;
                const auto common = level * (float) std::sin (phase) * (0.6f + 0.4f * random.nextFloat());
                const auto spread = level * (random.nextFloat() * 2.0f - 1.0f) * 0.7f;
                p.left = common * (1.0f - width) + spread * width;
                p.right = common * (1.0f - width) + (random.nextFloat() * 2.0f - 1.0f) * level * 0.7f * width;

                if (flip)
                    p.right = -p.left * (0.9f + 0.1f * random.nextFloat());
            }

            scope.addPoints (points.data(), (int) points.size());
            scope.fade();
        }
    };
}

std::unique_ptr<juce::Component> makeScope()
{
    auto scope = std::make_unique<Goniometer>();
    scope->setSize (size, size);
    return scope;
}

const ViewPictureRegistrar registrar ({
    { "Goniometer-no-signal", size, size, makeScope },
    { "Goniometer-mono-line", size, size, makeScope, feed (0.5f, 0.0f, false) },
    { "Goniometer-safe-stereo", size, size, makeScope, feed (0.4f, 0.3f, false) },
    { "Goniometer-wide-spread", size, size, makeScope, feed (0.4f, 1.0f, false) },
    { "Goniometer-cancels", size, size, makeScope, feed (0.4f, 0.0f, true) },
});
} // namespace
