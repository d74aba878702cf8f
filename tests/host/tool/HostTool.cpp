// tessaline-host: a command-line VST3 host for testing and inspecting the plug-in bundle.
//
//   tessaline-host info BUNDLE
//   tessaline-host render BUNDLE IN.wav OUT.wav [id=value ...] [--offline] [--block N]
//
// Parameter values are texts, read the way the plug-in reads typed text: listen=Side, swap=on,
// monoBass=120, width=150, output=-3.5, highSplit=3k. A parameter is named by its string id, its
// decimal VST3 id or its name. A mono input file is fed to a mono input bus; the output is stereo.

#include "host/vst3host/HostedPlugin.h"
#include "host/vst3host/WavFiles.h"

#include <iostream>

namespace
{
// Runs a command-line host. main collects the arguments and run checks the command, loads the
// bundle relative to the working directory, then prints the bundle's details or renders a file.
// render applies each option in order, reads the input WAV, renders at that file's sample rate and
// writes the result. Exit code 0 means success, exitUsage (2) means bad arguments or an unknown
// parameter, and exitFailure (1) means a load, read, layout or write failure.
constexpr int exitUsage = 2;
constexpr int exitFailure = 1;

// Prints both command forms to stderr and returns exitUsage, so a caller can simply return
// usage().
int usage()
{
    std::cerr << "usage: tessaline-host info BUNDLE\n"
                 "       tessaline-host render BUNDLE IN.wav OUT.wav [id=value ...] [--offline] [--block N]\n";
    return exitUsage;
}

// Flags are joined with commas, for example "read-only,bypass"; a parameter with none shows "-" so
// the line keeps its columns.
juce::String describeFlags (const ControllerProbe::Parameter& parameter)
{
    juce::StringArray flags;

    if (parameter.isReadOnly())
        flags.add ("read-only");

    if (parameter.canAutomate())
        flags.add ("automatable");

    if (parameter.isBypass())
        flags.add ("bypass");

    return flags.isEmpty() ? juce::String ("-") : flags.joinIntoString (",");
}

void printInfo (HostedPlugin& plugin)
{
    const auto& description = plugin.getDescription();
    auto& instance = plugin.getInstance();
    auto& controller = plugin.getController();

    std::cout << "Name: " << description.name << "\n"
              << "Vendor: " << description.manufacturerName << "\n"
              << "Version: " << description.version << "\n"
              << "Category: " << description.category << "\n";

    // Input buses are listed first, then output buses, each numbered from 0 within its direction.
    for (const auto isInput : { true, false })
    {
        for (int i = 0; i < instance.getBusCount (isInput); ++i)
        {
            const auto* bus = instance.getBus (isInput, i);
            std::cout << (isInput ? "Input bus " : "Output bus ") << i << ": \"" << bus->getName() << "\" "
                      << bus->getCurrentLayout().getDescription() << "\n";
        }
    }

    const std::pair<const char*, juce::AudioChannelSet> sets[] = {
        { "mono", juce::AudioChannelSet::mono() },
        { "stereo", juce::AudioChannelSet::stereo() },
        { "5.1", juce::AudioChannelSet::create5point1() },
    };

    std::cout << "Layouts:\n";

    // Every input set is paired with every output set, so three sets give nine lines, each asking
    // the plug-in whether it accepts that pair.
    for (const auto& [inName, in] : sets)
        for (const auto& [outName, out] : sets)
            std::cout << "  " << inName << " -> " << outName << ": "
                      << (plugin.supportsLayout (in, out) ? "accepted" : "refused") << "\n";

    std::cout << "Parameters: " << controller.getNumParameters() << "\n";

    for (int i = 0; i < controller.getNumParameters(); ++i)
    {
        const auto parameter = controller.getParameter (i);

        // An index with no parameter is skipped, but it still counts in the total printed above.
        if (! parameter.has_value())
            continue;

        // The id is cast so it prints as a plain decimal number, the form a parameter can be named
        // by on the render command line.
        std::cout << "  " << i << "  id " << (juce::uint32) parameter->id << "  \"" << parameter->title << "\"  "
                  << describeFlags (*parameter) << "  default \""
                  << controller.getText (parameter->id, parameter->defaultNormalised) << "\"  value \""
                  << controller.getText (parameter->id, controller.getNormalisedValue (parameter->id)) << "\"\n";
    }
}

int render (HostedPlugin& plugin, const juce::StringArray& args)
{
    const juce::File inFile (juce::File::getCurrentWorkingDirectory().getChildFile (args[2]));
    const juce::File outFile (juce::File::getCurrentWorkingDirectory().getChildFile (args[3]));
    HostedPlugin::RenderOptions options;

    // Options start at index 4, because 0 to 3 hold the command, the bundle, the input and the
    // output.
    for (int i = 4; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (arg == "--offline")
        {
            options.offline = true;
        }
        else if (arg == "--block" && i + 1 < args.size() && args[i + 1].getIntValue() > 0)
        {
            options.blockSize = args[++i].getIntValue();
        }
        else if (arg.contains ("="))
        {
            const auto id = arg.upToFirstOccurrenceOf ("=", false, false);
            const auto value = arg.fromFirstOccurrenceOf ("=", false, false);

            if (! plugin.setParameterFromText (id, value))
            {
                std::cerr << "unknown parameter: " << id << "\n";
                return exitUsage;
            }
        }
        else
        {
            return usage();
        }
    }

    const auto input = readWavFile (inFile);

    // An unreadable file and a file with more than two channels get the same message.
    if (! input.has_value() || input->signal.getNumChannels() > 2)
    {
        std::cerr << "cannot read a mono or stereo WAV file from " << inFile.getFullPathName() << "\n";
        return exitFailure;
    }

    options.sampleRate = input->sampleRate;
    const auto output = plugin.render (input->signal, options);

    // An output with no channels is how render reports a layout the plug-in refused.
    if (output.getNumChannels() == 0)
    {
        std::cerr << "the plug-in refuses the input's channel layout\n";
        return exitFailure;
    }

    if (! writeWavFile (outFile, output, input->sampleRate))
    {
        std::cerr << "cannot write " << outFile.getFullPathName() << "\n";
        return exitFailure;
    }

    return 0;
}

int run (const juce::StringArray& args)
{
    const auto command = args[0];

    // info takes exactly a bundle; render needs at least a bundle, an input and an output.
    if (! ((command == "info" && args.size() == 2) || (command == "render" && args.size() >= 4)))
        return usage();

    juce::String error;
    auto plugin = HostedPlugin::load (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]), error);

    if (plugin == nullptr)
    {
        std::cerr << "cannot load " << args[1] << ": " << error << "\n";
        return exitFailure;
    }

    if (command == "info")
    {
        printInfo (*plugin);
        return 0;
    }

    return render (*plugin, args);
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // With no arguments the usage text is printed before JUCE is initialised.
    if (args.isEmpty())
        return usage();

    // The initialiser outlives run, so the plug-in loaded there is released while JUCE is still
    // up.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return run (args);
}
