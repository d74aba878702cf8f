#include "editor/look/Textures.h"
#include "tests/support/ReferenceTextures.h"

#include <benchmark/benchmark.h>

// Generation time of each procedural texture at the resolution of each scale bucket. Textures
// are rendered synchronously inside the first paint that needs them, so these are the stalls a
// user sees on opening the editor or moving it to a screen of another scale.

namespace
{
void grainTexture (benchmark::State& state)
{
    const auto size = grainTextureSize ((int) state.range (0));

    for (auto _ : state)
        benchmark::DoNotOptimize (renderGrainTexture (size, false));
}

void brushedTexture (benchmark::State& state)
{
    const auto size = brushedTextureSize ((int) state.range (0));

    for (auto _ : state)
        benchmark::DoNotOptimize (renderBrushedTexture (size.x, size.y));
}

void veinTexture (benchmark::State& state)
{
    const auto size = noiseTextureSize ((int) state.range (0));

    for (auto _ : state)
        benchmark::DoNotOptimize (renderNoiseTexture (size));
}

// The same texture computed plainly from its formulas, pixel by pixel on one thread: the
// baseline for the generator above.
void veinTexturePlain (benchmark::State& state)
{
    const auto size = noiseTextureSize ((int) state.range (0));

    for (auto _ : state)
        benchmark::DoNotOptimize (renderNoiseTextureReference (size));
}

// A 76 px knob has a face of about 46 px; 64 px per bucket covers the editor's largest knob.
void knobFace (benchmark::State& state)
{
    const auto size = (int) state.range (0);

    for (auto _ : state)
        benchmark::DoNotOptimize (renderKnobFace (size, juce::Colour (0xff3a5566), juce::Colour (0xff101c24), true));
}
} // namespace

BENCHMARK (grainTexture)->DenseRange (1, 4)->Unit (benchmark::kMillisecond);
BENCHMARK (brushedTexture)->DenseRange (1, 4)->Unit (benchmark::kMillisecond);
BENCHMARK (veinTexture)->DenseRange (1, 4)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (veinTexturePlain)->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (knobFace)->Arg (64)->Arg (128)->Arg (192)->Arg (256)->Arg (1024)->Unit (benchmark::kMillisecond);
