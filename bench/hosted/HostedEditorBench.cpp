// tessaline_editor_bench: what an open editor costs a user, measured on the real bundle. A host
// built on JUCE's VST3 hosting loads the bundle, plays audio into it on a thread paced like a
// sound card's, and opens the editor in a window on the X display (Xvfb). Over a fixed stretch it
// reads the CPU time of every thread of this process from /proc/self/task/*/stat and that of the
// X server from /proc/PID/stat, and prints each as a percentage of one core: with the editor
// closed, and open at each scale asked for.
//
//   tessaline_editor_bench [--bundle PATH] [--seconds S] [--settle S] [--configs closed,1,2]
//                          [--rate HZ] [--block N] [--repeat N] [--profile-pause]
//
// A config is "closed", a scale ("1", "2", ...) or "stopped": the editor open at scale 1 while the
// host has stopped processing, which is the least an open window can cost. --repeat goes through
// the configs N times in turn and ends with the median and the lowest figure of each, since
// other work on a shared machine only ever adds to a stretch's CPU time.
//
// --profile-pause prints the process id and waits for a line on standard input before each
// stretch, so that `perf record -p PID` can be started for it. A measurement, not a test: it
// never fails on a time.

#include "host/common/HostWindow.h"
#include "host/vst3host/HostedPlugin.h"

#include "support/MessagePump.h"
#include "support/PrivateHome.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <pthread.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef TESSALINE_BENCH_BUNDLE
 #define TESSALINE_BENCH_BUNDLE ""
#endif

namespace
{
constexpr int designWidth = 1080;
constexpr int designHeight = 764;
constexpr int wakeUpsPerSecond = 10;   // keeps the host's message loop returning to check the clock

struct Options
{
    juce::String bundle { TESSALINE_BENCH_BUNDLE };
    double seconds = 10.0;
    double settleSeconds = 2.0;
    juce::StringArray configs { "closed", "1", "2" };
    double sampleRate = 48000.0;
    int blockSize = 512;
    int repeat = 1;
    bool profilePause = false;
};

// A window manager interns the ICCCM and EWMH atoms that JUCE only looks up (XInternAtom with
// only_if_exists), and a bare Xvfb has none: JUCE's requests naming them then fail with BadAtom
// (reading WM_STATE each time it asks whether a window is minimised, changing a window's
// properties as it opens). Interned beforehand, as a window manager would, they exist and nothing
// fails. The connection stays open while JUCE runs: when its last client leaves, the X
// server starts afresh and forgets its atoms.
class WindowManagerAtoms
{
public:
    WindowManagerAtoms()
    {
        const char* const names[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                                      "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                                      "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA",
                                      "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS" };
        constexpr int numNames = static_cast<int> (std::size (names));

        if (display != nullptr)
        {
            Atom atoms[numNames] {};
            XInternAtoms (display, const_cast<char**> (names), numNames, False, atoms);
            XSync (display, False);
        }
    }

    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Display* getDisplay() const noexcept { return display; }

private:
    Display* display = XOpenDisplay (nullptr);

    JUCE_DECLARE_NON_COPYABLE (WindowManagerAtoms)
};

// Any other X error is counted by error and request code and listed at the end, not fatal.
constexpr int numXCodes = 256;
std::atomic<int> xErrors[numXCodes][numXCodes] {};

int countXError (Display*, XErrorEvent* event)
{
    ++xErrors[event->error_code][event->request_code];
    return 0;
}

void printXErrors (Display* display)
{
    for (int e = 0; e < numXCodes; ++e)
        for (int r = 0; r < numXCodes; ++r)
            if (const int n = xErrors[e][r].load(); n > 0)
            {
                char text[128] = {};
                XGetErrorText (display, e, text, sizeof (text));
                std::printf ("X error %d (%s), request %d: %d times\n", e, text, r, n);
            }
}

//==============================================================================
// CPU time of threads and processes, in clock ticks, from /proc.
struct CpuTime
{
    std::string name;
    long long ticks = 0;
};

bool readStat (const std::string& path, CpuTime& result)
{
    std::ifstream file (path);
    std::string line;

    if (! std::getline (file, line))
        return false;

    // The name is in parentheses and may hold spaces; the fields after it are space-separated,
    // utime and stime being the 14th and 15th of the whole line.
    const auto open = line.find ('('), close = line.rfind (')');

    if (open == std::string::npos || close == std::string::npos)
        return false;

    result.name = line.substr (open + 1, close - open - 1);
    std::istringstream rest (line.substr (close + 2));
    std::string field;
    long long utime = 0, stime = 0;

    for (int index = 3; rest >> field; ++index)
    {
        if (index == 14)
            utime = std::atoll (field.c_str());
        else if (index == 15)
        {
            stime = std::atoll (field.c_str());
            break;
        }
    }

    result.ticks = utime + stime;
    return true;
}

std::map<int, CpuTime> readThreads()
{
    std::map<int, CpuTime> threads;
    juce::File tasks ("/proc/self/task");

    for (const auto& entry : tasks.findChildFiles (juce::File::findDirectories, false))
    {
        CpuTime time;

        if (readStat ((entry.getFullPathName() + "/stat").toStdString(), time))
            threads[entry.getFileName().getIntValue()] = time;
    }

    return threads;
}

// The X server of $DISPLAY: the Xvfb process whose arguments name the display.
int findXServer()
{
    const juce::String display (std::getenv ("DISPLAY") != nullptr ? std::getenv ("DISPLAY") : "");
    const auto displayNumber = display.fromFirstOccurrenceOf (":", true, false).upToFirstOccurrenceOf (".", false, false);

    if (displayNumber.isEmpty())
        return 0;

    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        const auto pid = entry.getFileName().getIntValue();

        if (pid <= 0)
            continue;

        // Files under /proc report a size of 0, so they are read as streams.
        std::ifstream file (entry.getChildFile ("cmdline").getFullPathName().toStdString());
        juce::StringArray arguments;

        for (std::string argument; std::getline (file, argument, '\0');)
            arguments.add (juce::String::fromUTF8 (argument.c_str()));

        if (arguments.isEmpty())
            continue;

        if (juce::File (arguments[0]).getFileName().startsWith ("Xvfb") && arguments.contains (displayNumber))
            return pid;
    }

    return 0;
}

//==============================================================================
// Plays a signal into the plug-in in blocks, one block per block's duration of wall time.
class PacedAudio
{
public:
    PacedAudio (juce::AudioPluginInstance& p, double rate, int block)
        : plugin (p), sampleRate (rate), blockSize (block), signal (2, (int) rate)
    {
        // One second of two tones and some noise, different in each channel, looped.
        juce::Random random (1234);

        for (int i = 0; i < signal.getNumSamples(); ++i)
        {
            const auto t = (double) i / rate;
            const auto low = 0.3 * std::sin (juce::MathConstants<double>::twoPi * 80.0 * t);
            const auto mid = 0.15 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * t);
            signal.setSample (0, i, (float) (low + mid + 0.05 * (random.nextDouble() - 0.5)));
            signal.setSample (1, i, (float) (low - 0.5 * mid + 0.05 * (random.nextDouble() - 0.5)));
        }

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        plugin.setBusesLayout (layout);
        plugin.prepareToPlay (sampleRate, blockSize);

        thread = std::thread ([this] { run(); });
    }

    /** Any thread. While stopped, the thread keeps its pace but hands the plug-in no blocks, as
        a host does when its transport stops. */
    void setStopped (bool shouldStop) noexcept { stopped = shouldStop; }

    ~PacedAudio()
    {
        running = false;
        thread.join();
        plugin.releaseResources();
    }

private:
    void run()
    {
        pthread_setname_np (pthread_self(), "bench audio");

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration<double> (blockSize / sampleRate);
        auto next = std::chrono::steady_clock::now();
        int position = 0;

        while (running)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (ch, i, signal.getSample (ch, (position + i) % signal.getNumSamples()));

            position = (position + blockSize) % signal.getNumSamples();
            midi.clear();

            if (! stopped)
                plugin.processBlock (block, midi);

            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    }

    juce::AudioPluginInstance& plugin;
    const double sampleRate;
    const int blockSize;
    juce::AudioBuffer<float> signal;
    std::atomic<bool> running { true };
    std::atomic<bool> stopped { false };
    std::thread thread;
};

// Wakes the message loop now and then, so that a loop with nothing else to do still sees the
// clock.
struct Waker final : public juce::Timer
{
    Waker() { startTimerHz (wakeUpsPerSecond); }
    ~Waker() override { stopTimer(); }
    void timerCallback() override {}
};

void runMessageLoopFor (double seconds)
{
    const Waker waker;
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

//==============================================================================
// One stretch's figures, in % of one core; the X server's is negative when it was not found.
struct Shares
{
    double messageThread = 0.0, process = 0.0, xServer = -1.0;
};

Shares measure (const juce::String& label, const Options& options, int xServer)
{
    if (options.profilePause)
    {
        std::cout << "ready to measure " << label << ": process " << getpid() << "; press Enter" << std::endl;
        std::string line;
        std::getline (std::cin, line);
    }

    CpuTime serverBefore, serverAfter;
    const auto serverPath = "/proc/" + std::to_string (xServer) + "/stat";
    const auto before = readThreads();
    const auto hasServer = xServer > 0 && readStat (serverPath, serverBefore);
    const auto started = std::chrono::steady_clock::now();

    runMessageLoopFor (options.seconds);

    const auto after = readThreads();
    const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    const auto hasServerAfter = hasServer && readStat (serverPath, serverAfter);
    const auto ticksPerSecond = (double) sysconf (_SC_CLK_TCK);
    const auto percent = [&] (long long ticks) { return 100.0 * (double) ticks / ticksPerSecond / elapsed; };

    // Threads that started and ended inside the stretch are missed; threads are grouped by name
    // except the message thread, which is this process's main thread.
    std::map<std::string, long long> byName;
    long long total = 0;

    for (const auto& [tid, time] : after)
    {
        const auto found = before.find (tid);
        const auto used = time.ticks - (found != before.end() ? found->second.ticks : 0);
        total += used;
        byName[tid == getpid() ? std::string ("message thread") : time.name] += used;
    }

    std::printf ("\n%s: %.1f s, audio at %.0f Hz in blocks of %d\n", label.toRawUTF8(), elapsed,
                 options.sampleRate, options.blockSize);
    Shares shares;
    shares.messageThread = percent (byName["message thread"]);
    shares.process = percent (total);
    std::printf ("  %-24s %6.1f %% of one core\n", "message thread", percent (byName["message thread"]));

    for (const auto& [name, used] : byName)
        if (name != "message thread" && used > 0)
            std::printf ("  %-24s %6.1f %%\n", name.c_str(), percent (used));

    std::printf ("  %-24s %6.1f %%\n", "whole process", percent (total));

    if (hasServerAfter)
    {
        shares.xServer = percent (serverAfter.ticks - serverBefore.ticks);
        std::printf ("  %-24s %6.1f %%\n", "X server", shares.xServer);
    }
    else
    {
        std::printf ("  %-24s %6s\n", "X server", "not found");
    }

    std::fflush (stdout);
    return shares;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

// The summary of repeated stretches: per config the median and the lowest of each figure.
void printSummary (const std::vector<std::pair<juce::String, std::vector<Shares>>>& results)
{
    std::printf ("\nsummary, %% of one core: median (lowest)\n");
    std::printf ("  %-22s %-18s %-18s %-18s\n", "config", "message thread", "whole process", "X server");

    for (const auto& [config, runs] : results)
    {
        std::vector<double> message, process, server;

        for (const auto& shares : runs)
        {
            message.push_back (shares.messageThread);
            process.push_back (shares.process);

            if (shares.xServer >= 0.0)
                server.push_back (shares.xServer);
        }

        const auto cell = [] (const std::vector<double>& values)
        {
            if (values.empty())
                return std::string ("-");

            char text[32];
            std::snprintf (text, sizeof (text), "%.1f (%.1f)", median (values), *std::min_element (values.begin(), values.end()));
            return std::string (text);
        };

        std::printf ("  %-22s %-18s %-18s %-18s\n", config.toRawUTF8(), cell (message).c_str(), cell (process).c_str(),
                     cell (server).c_str());
    }

    std::fflush (stdout);
}

int usage()
{
    std::cerr << "usage: tessaline_editor_bench [--bundle PATH] [--seconds S] [--settle S] [--configs closed,1,2]"
                 " [--rate HZ] [--block N] [--repeat N] [--profile-pause]\n";
    return 2;
}

int run (const Options& options)
{
    juce::String error;
    auto plugin = HostedPlugin::load (juce::File (options.bundle), error, options.sampleRate, options.blockSize);

    if (plugin == nullptr)
    {
        std::cerr << "cannot load " << options.bundle << ": " << error << "\n";
        return 1;
    }

    const auto xServer = findXServer();
    auto& instance = plugin->getInstance();
    PacedAudio audio (instance, options.sampleRate, options.blockSize);

    std::vector<std::pair<juce::String, std::vector<Shares>>> results;

    for (const auto& config : options.configs)
        results.push_back ({ config, {} });

    for (int round = 0; round < options.repeat; ++round)
    {
        for (auto& [config, runs] : results)
        {
            if (config == "closed")
            {
                audio.setStopped (false);
                runMessageLoopFor (options.settleSeconds);
                runs.push_back (measure ("editor closed", options, xServer));
                continue;
            }

            const auto stopped = config == "stopped";
            const auto scale = stopped ? 1.0 : config.getDoubleValue();
            audio.setStopped (stopped);
            HostWindow window (instance);

            if (window.getEditor() == nullptr)
            {
                std::cerr << "the plug-in made no editor\n";
                return 1;
            }

            // The host resizes the window; the editor answers by scaling its content.
            window.getEditor()->setSize (juce::roundToInt (designWidth * scale), juce::roundToInt (designHeight * scale));
            runMessageLoopFor (options.settleSeconds);

            const auto* editor = window.getEditor();
            const auto size = " (" + juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight()) + ")";
            runs.push_back (measure (stopped ? "editor open at scale 1 with the host stopped" + size
                                             : "editor open at scale " + config + size,
                                     options, xServer));
        }
    }

    audio.setStopped (false);

    if (options.repeat > 1)
        printSummary (results);

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        const auto hasValue = i + 1 < argc;

        if (argument == "--bundle" && hasValue)
            options.bundle = argv[++i];
        else if (argument == "--seconds" && hasValue)
            options.seconds = juce::String (argv[++i]).getDoubleValue();
        else if (argument == "--settle" && hasValue)
            options.settleSeconds = juce::String (argv[++i]).getDoubleValue();
        else if (argument == "--configs" && hasValue)
            options.configs = juce::StringArray::fromTokens (argv[++i], ",", {});
        else if (argument == "--rate" && hasValue)
            options.sampleRate = juce::String (argv[++i]).getDoubleValue();
        else if (argument == "--block" && hasValue)
            options.blockSize = juce::String (argv[++i]).getIntValue();
        else if (argument == "--repeat" && hasValue)
            options.repeat = juce::String (argv[++i]).getIntValue();
        else if (argument == "--profile-pause")
            options.profilePause = true;
        else
            return usage();
    }

    if (options.seconds <= 0.0 || options.blockSize < 1 || options.sampleRate <= 0.0 || options.repeat < 1)
        return usage();

    // The user's settings are left alone: the plug-in keeps its theme and scales in a private
    // folder, and checks for no updates.
    const auto home = makePrivateHome ("tessaline-bench-home");

    // Under a bare Xvfb: thread support, the window manager's atoms, and X errors reported
    // instead of ending the process.
    XInitThreads();
    XSetErrorHandler (countXError);
    const WindowManagerAtoms windowManagerAtoms;

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        result = run (options);
    }

    home.deleteRecursively();

    if (auto* display = windowManagerAtoms.getDisplay())
        printXErrors (display);

    return result;
}
