#pragma once

#include "processor/TessalineProcessor.h"

#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <vector>

// Plays the host's audio thread against one processor, for the tests that prove the audio path
// never blocks: blocks of one size at one rate while the host changes parameters (listen modes,
// Mono bass on, off and gliding, width, output, swap, flip, band splits), switches to offline
// rendering and back, turns its Bypass on for single blocks, and the editor asks to forget the
// lowest mono drop. Construction is the host's preparing thread and allocates everything; run()
// then only processes, on whichever thread is under test.
class ProcessingDrive
{
public:
    static constexpr double sampleRates[] = { 44100.0, 48000.0, 96000.0 };
    static constexpr int blockSizes[] = { 1, 17, 64, 256, 512, 2048 };
    static constexpr int maximumBlockSize = 2048;
    static constexpr int blocksPerRun = 240;

    // sampleRate in Hz, blockSize in samples (at most maximumBlockSize); a mono input bus makes
    // the processor copy its left channel to the right in every block.
    ProcessingDrive (double sampleRate, int samplesPerBlock, bool monoInput)
        : blockSize (samplesPerBlock),
          noise (makeNoise (maximumBlockSize, noiseSeed)),
          buffer (2, samplesPerBlock)
    {
        if (monoInput)
        {
            auto layout = processor.getBusesLayout();
            layout.getChannelSet (true, 0) = juce::AudioChannelSet::mono();
            EXPECT_TRUE (processor.setBusesLayout (layout));
        }

        processor.prepareToPlay (sampleRate, maximumBlockSize);

        // Values a host could send, cycled through while blocks run.
        const std::pair<const juce::String&, float> changes[] = {
            { ParamIDs::monoBass, 120.0f }, { ParamIDs::width, 1.6f },        { ParamIDs::listen, 3.0f },
            { ParamIDs::output, -9.0f },    { ParamIDs::monoBass, 300.0f },   { ParamIDs::swap, 1.0f },
            { ParamIDs::listen, 1.0f },     { ParamIDs::flip, 1.0f },         { ParamIDs::lowSplit, 90.0f },
            { ParamIDs::monoBass, 25.0f },  { ParamIDs::highSplit, 6000.0f }, { ParamIDs::width, 0.0f },
            { ParamIDs::listen, 5.0f },     { ParamIDs::monoBass, 0.0f },     { ParamIDs::output, 6.0f },
            { ParamIDs::swap, 0.0f },       { ParamIDs::monoBass, 60.0f },    { ParamIDs::listen, 0.0f },
            { ParamIDs::width, 1.0f },      { ParamIDs::flip, 0.0f },         { ParamIDs::output, 0.0f },
        };

        for (const auto& [id, value] : changes)
        {
            auto* parameter = processor.parameters.getParameter (id);
            hostChanges.push_back ({ parameter, parameter->convertTo0to1 (value) });
        }
    }

    // Plays blocksPerRun blocks on the calling thread.
    void run()
    {
        juce::MidiBuffer midi;

        for (int block = 0; block < blocksPerRun; ++block)
        {
            // The host's queued parameter changes reach the parameters on the audio thread.
            const auto& change = hostChanges[static_cast<size_t> (block) % hostChanges.size()];
            change.parameter->setValueNotifyingHost (change.normalisedValue);

            processor.setNonRealtime (block % 50 >= 40);

            if (block % 60 == 30)
                processor.engine.resetLowestRequested.store (true);

            buffer.copyFrom (0, 0, noise.left.data(), blockSize);
            buffer.copyFrom (1, 0, noise.right.data(), blockSize);

            if (block % 37 == 36)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);
        }
    }

    TessalineProcessor processor;

private:
    static constexpr juce::int64 noiseSeed = 99;

    struct HostChange
    {
        juce::RangedAudioParameter* parameter;
        float normalisedValue;
    };

    const int blockSize;
    const StereoSignal noise;
    juce::AudioBuffer<float> buffer;
    std::vector<HostChange> hostChanges;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessingDrive)
};

// Calls check (drive) with a freshly prepared drive for every rate, block size and input layout,
// under a trace that names them.
template <typename Check>
void forEachProcessingDrive (Check&& check)
{
    for (const double sampleRate : ProcessingDrive::sampleRates)
    {
        for (const int blockSize : ProcessingDrive::blockSizes)
        {
            for (const bool monoInput : { false, true })
            {
                SCOPED_TRACE (juce::String (sampleRate) + " Hz, blocks of " + juce::String (blockSize)
                              + (monoInput ? ", mono input" : ", stereo input"));

                ProcessingDrive drive (sampleRate, blockSize, monoInput);
                check (drive);
            }
        }
    }
}
