#pragma once

// A bare signal file shared by the test host and the in-process renderer, which are built against
// two different JUCE configurations and cannot share compiled code: channel count and length
// (32-bit little-endian), sample rate (64-bit float), then each channel's 32-bit float samples.
// Header-only for that reason; any thread.

#include <juce_core/juce_core.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

inline bool writeSignalFile (const juce::File& file, const juce::AudioBuffer<float>& signal, double sampleRate)
{
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (! out.openedOk())
        return false;

    out.writeInt (signal.getNumChannels());
    out.writeInt (signal.getNumSamples());
    out.writeDouble (sampleRate);

    for (int ch = 0; ch < signal.getNumChannels(); ++ch)
        out.write (signal.getReadPointer (ch), sizeof (float) * (size_t) signal.getNumSamples());

    out.flush();
    return out.getStatus().wasOk();
}

struct SignalFileContents
{
    juce::AudioBuffer<float> signal;
    double sampleRate = 0.0;
};

inline std::optional<SignalFileContents> readSignalFile (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return {};

    constexpr int maxChannels = 64;
    const auto channels = in.readInt();
    const auto samples = in.readInt();
    const auto sampleRate = in.readDouble();

    if (channels <= 0 || channels > maxChannels || samples < 0
        || in.getNumBytesRemaining() != (juce::int64) channels * samples * (juce::int64) sizeof (float))
        return {};

    SignalFileContents contents;
    contents.sampleRate = sampleRate;
    contents.signal.setSize (channels, samples);

    for (int ch = 0; ch < channels; ++ch)
        in.read (contents.signal.getWritePointer (ch), (int) sizeof (float) * samples);

    return contents;
}
