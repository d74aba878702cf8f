/*
 * Reads a whole WAV file into a float buffer together with its sample rate, and writes a buffer as
 * a 32-bit WAV file that replaces any file already at that path.
 */
#include "host/vst3host/WavFiles.h"

std::optional<WavContents> readWavFile (const juce::File& file)
{
    juce::WavAudioFormat format;
    auto stream = file.createInputStream();

    if (stream == nullptr)
        return {};

    // The reader takes over the stream and deletes it along with itself.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream.release(), true));

    // A file with no channels, or with more samples than an int-sized buffer can hold, gives
    // nothing.
    if (reader == nullptr || reader->numChannels == 0
        || reader->lengthInSamples > std::numeric_limits<int>::max())
        return {};

    WavContents contents;
    contents.sampleRate = reader->sampleRate;
    contents.signal.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);

    // Reads every sample from the start of the file; a failed read gives nothing.
    if (! reader->read (&contents.signal, 0, (int) reader->lengthInSamples, 0, true, true))
        return {};

    return contents;
}

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& signal, double sampleRate)
{
    constexpr int floatBits = 32;

    // Deleted first, because createOutputStream appends to an existing file.
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate,
                                                                             (unsigned int) signal.getNumChannels(),
                                                                             floatBits, {}, 0));

    if (writer == nullptr)
        return false;

    // Released only once a writer exists, so when no writer can be made, the unique_ptr still
    // deletes the stream.
    stream.release(); // the writer owns the stream now
    return writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples());
}
