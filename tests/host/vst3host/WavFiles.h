#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

/** Reading and writing WAV files for the command-line host. Any thread. */
struct WavContents
{
    juce::AudioBuffer<float> signal;
    double sampleRate = 0.0;
};

/** The whole file as float samples, or nothing when it cannot be read as WAV. */
std::optional<WavContents> readWavFile (const juce::File& file);

/** Writes 32-bit float WAV, replacing the file. */
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& signal, double sampleRate);
