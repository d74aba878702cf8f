// The built plug-in module on any bytes a host may hand it as a saved state: JUCE's VST3 client,
// our module's guards in front of it and the plug-in's own reader, as a host reaches them. The
// module of this build (instrumented like everything else here) is loaded once, with one audio
// module and its edit controller, reused for every input as a host reuses an instance. Each input
// goes to IComponent::setState and then, in the same stream where the component left it, to
// IEditController::setComponentState, as many hosts load a project. The calls return (libFuzzer's
// time-out bounds them); the controller then shows the values the processor holds, whatever the
// bytes; a refused state leaves the saved state byte for byte as it was, JUCE's Bypass included;
// an accepted one leaves a saved state that loads again and then saves the same bytes.
//
// The module carries its own copy of JUCE, which our logger does not reach: it writes its
// assertions to std::cerr, where they are watched for and stop the program too.

#include "tests/fuzz/FuzzEnvironment.h"
#include "tests/fuzz/Vst3ModuleHost.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <streambuf>
#include <string>

namespace
{
constexpr const char* moduleBundle = TESSALINE_FUZZ_BUNDLE;
constexpr const char* assertionPrefix = "JUCE Assertion failure";

// Passes everything on to std::cerr's own buffer and fails at a line that reports a JUCE
// assertion. Any thread may write; the module's message thread does.
class AssertionWatchingBuffer final : public std::streambuf
{
public:
    explicit AssertionWatchingBuffer (std::streambuf& destination) : passOn (destination) {}

protected:
    int_type overflow (int_type c) override
    {
        if (traits_type::eq_int_type (c, traits_type::eof()))
            return traits_type::not_eof (c);

        const auto ch = traits_type::to_char_type (c);
        return xsputn (&ch, 1) == 1 ? c : traits_type::eof();
    }

    std::streamsize xsputn (const char* text, std::streamsize count) override
    {
        std::string assertion;

        {
            const std::lock_guard<std::mutex> lock (mutex);
            const auto written = passOn.sputn (text, count);

            for (std::streamsize i = 0; i < written; ++i)
            {
                if (text[i] != '\n')
                {
                    line.push_back (text[i]);
                    continue;
                }

                if (line.rfind (assertionPrefix, 0) == 0)
                    assertion = line;

                line.clear();
            }

            if (assertion.empty())
                return written;
        }

        passOn.pubsync();
        FuzzEnvironment::fail ("JUCE asserted inside the module: " + juce::String (assertion));
    }

    int sync() override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return passOn.pubsync();
    }

private:
    std::streambuf& passOn;
    std::mutex mutex;
    std::string line;
};

std::unique_ptr<Vst3ModuleHost>& host()
{
    static std::unique_ptr<Vst3ModuleHost> made;
    return made;
}

void closeHost()
{
    host().reset();
}

juce::String describeAnswer (Steinberg::tresult result)
{
    switch (result)
    {
        case Steinberg::kResultOk:         return "kResultOk";
        case Steinberg::kResultFalse:      return "kResultFalse";
        case Steinberg::kInvalidArgument:  return "kInvalidArgument";
        case Steinberg::kNotImplemented:   return "kNotImplemented";
        case Steinberg::kInternalError:    return "kInternalError";
        case Steinberg::kNotInitialized:   return "kNotInitialized";
        case Steinberg::kOutOfMemory:      return "kOutOfMemory";
        case Steinberg::kNoInterface:      return "kNoInterface";
        default:                           return "the answer " + juce::String (result);
    }
}

juce::String describe (const juce::MemoryBlock& bytes)
{
    return FuzzEnvironment::describeBytes (bytes.getData(), bytes.getSize());
}

juce::MemoryBlock saveOrFail (Vst3ModuleHost& module, const char* when, const uint8_t* input, size_t size)
{
    juce::MemoryBlock saved;
    const auto result = module.saveComponent (saved);

    if (result != Steinberg::kResultOk)
        FuzzEnvironment::fail (juce::String ("getState ") + when + " answered " + describeAnswer (result), input, size);

    return saved;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzEnvironment::initialise();

    // Never deleted nor taken out: the module's JUCE may still write while static objects are
    // destroyed.
    std::cerr.rdbuf (new AssertionWatchingBuffer (*std::cerr.rdbuf()));

    host() = std::make_unique<Vst3ModuleHost> (juce::File (moduleBundle));

    if (host()->getError().isNotEmpty())
        FuzzEnvironment::fail ("the module cannot be hosted: " + host()->getError());

    std::atexit (closeHost);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& module = *host();

    const auto before = saveOrFail (module, "before the load", data, size);
    const auto loaded = module.loadIntoBothUnrewound (data, size);
    const auto after = saveOrFail (module, "after the load", data, size);

    // The processor's values, as the controller shows them once handed the module's own state.
    const auto shown = module.controllerValues();
    module.loadIntoController (after.getData(), after.getSize());

    if (module.controllerValues() != shown)
        FuzzEnvironment::fail ("after setState answered " + describeAnswer (loaded)
                                   + ", the controller showed other values than the processor holds",
                               data, size);

    if (loaded != Steinberg::kResultOk)
    {
        if (after != before)
            FuzzEnvironment::fail ("setState answered " + describeAnswer (loaded) + " but the saved state changed from "
                                       + describe (before) + "\n     to " + describe (after),
                                   data, size);

        return 0;
    }

    // What the module holds now, a host hands back: it must load and save the same bytes again.
    const auto reloaded = module.loadIntoComponent (after.getData(), after.getSize());

    if (reloaded != Steinberg::kResultOk)
        FuzzEnvironment::fail ("setState of the module's own saved state " + describe (after) + " answered "
                                   + describeAnswer (reloaded),
                               data, size);

    module.loadIntoController (after.getData(), after.getSize());
    const auto again = saveOrFail (module, "after loading the module's own saved state", data, size);

    if (again != after)
        FuzzEnvironment::fail ("the module's own saved state " + describe (after) + "\n     loads and saves as "
                                   + describe (again),
                               data, size);

    return 0;
}
