// The plug-in's editor as a host sees it: opened through JUCE's VST3 hosting into a window on the
// (virtual) X display, read back from the X server, switched to the badge and back by a state
// load, resized by the host, and opened and closed many times.

#include "HostTestSupport.h"
#include "host/common/HostWindow.h"
#include "support/LoopbackHttpServer.h"
#include "support/MessagePump.h"
#include "support/PrivateHome.h"
#include "support/SettingsOnDisk.h"

#include <gtest/gtest.h>

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

#include <cstring>
#include <functional>
#include <map>
#include <memory>

namespace
{
// What the X server holds of the plug-in's own window.
struct XWindowShot
{
    int width = 0, height = 0;
    int distinctColours = 0;
    double shareOfMainColour = 1.0;   // the share of pixels in the most common colour
    int cornerColours = 0;            // distinct colours in the bottom right quarter: drawn up to the edges
};

// Measures the pixels of a window read from the X server (24-bit true colour, as Xvfb's default
// screen has) and, if asked, keeps them as a picture.
XWindowShot measureShot (int width, int height, const std::function<juce::uint32 (int, int)>& pixelAt,
                         juce::Image* picture)
{
    XWindowShot shot;
    shot.width = width;
    shot.height = height;

    if (picture != nullptr)
    {
        *picture = juce::Image (juce::Image::RGB, width, height, false);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture->setPixelAt (x, y, juce::Colour (pixelAt (x, y) | 0xff000000u));
    }

    std::map<juce::uint32, int> counts, cornerCounts;

    for (int y = 0; y < height; y += 2)
    {
        for (int x = 0; x < width; x += 2)
        {
            const auto pixel = pixelAt (x, y) & 0xffffffu;
            ++counts[pixel];

            if (x >= width * 3 / 4 && y >= height * 3 / 4)
                ++cornerCounts[pixel];
        }
    }

    int total = 0, most = 0;

    for (const auto& [colour, n] : counts)
    {
        total += n;
        most = std::max (most, n);
    }

    shot.distinctColours = (int) counts.size();
    shot.cornerColours = (int) cornerCounts.size();
    shot.shareOfMainColour = total > 0 ? (double) most / total : 1.0;
    return shot;
}

#if JUCE_WINDOWS
// Under Wine the test cannot speak to the X server itself: a reader on the build machine
// (scripts/test-windows.sh) serves it through a shared folder. A request file names a window; the
// answer is its width and height (32-bit little-endian) and its pixels, read with XGetImage.
class XReader
{
public:
    XReader()
        : folder (juce::SystemStats::getEnvironmentVariable ("TESSALINE_X_READER", {}))
    {
    }

    bool isOpen() const { return folder.isNotEmpty() && juce::File (folder).isDirectory(); }

    // Wine draws child windows into their top-level window's X window.
    XWindowId deepestViewableChild (XWindowId window) { return window; }

    XWindowShot shoot (XWindowId window, juce::Image* picture = nullptr)
    {
        const juce::File dir (folder);
        const auto name = "shot-" + juce::String (juce::Time::getHighResolutionTicks()) + "-" + juce::String (++requests);
        const auto answer = dir.getChildFile (name + ".pixels");
        const auto pending = dir.getChildFile (name + ".pending");

        if (! pending.replaceWithText (juce::String (window)) || ! pending.moveFileTo (dir.getChildFile (name + ".request")))
            return {};

        constexpr int answerTimeoutMs = 10000;
        const auto started = juce::Time::getMillisecondCounter();

        while (! answer.existsAsFile())
        {
            if (juce::Time::getMillisecondCounter() - started > (juce::uint32) answerTimeoutMs)
                return {};

            juce::Thread::sleep (2);
        }

        juce::MemoryBlock data;
        answer.loadFileAsData (data);
        answer.deleteFile();

        if (data.getSize() < 8)
            return {};

        const auto* bytes = static_cast<const juce::uint8*> (data.getData());
        const auto width = (int) juce::ByteOrder::littleEndianInt (bytes);
        const auto height = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

        if (width <= 0 || height <= 0 || data.getSize() != 8 + (size_t) width * (size_t) height * 4)
            return {};

        return measureShot (width, height, [&] (int x, int y)
        {
            return juce::ByteOrder::littleEndianInt (bytes + 8 + ((size_t) y * (size_t) width + (size_t) x) * 4);
        }, picture);
    }

    void sync() {}

private:
    juce::String folder;
    int requests = 0;
};
#else
// A separate Xlib connection to the display, so the test sees the windows as the server has them.
class XReader
{
public:
    XReader() : display (XOpenDisplay (nullptr)) {}
    ~XReader() { if (display != nullptr) XCloseDisplay (display); }

    bool isOpen() const noexcept { return display != nullptr; }

    // The deepest mapped window below the given one: the plug-in's window inside the host's
    // embedding window.
    XWindowId deepestViewableChild (XWindowId window, int depth = 0, int* foundDepth = nullptr)
    {
        int bestDepth = depth;
        XWindowId best = window;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, window, &root, &parent, &children, &count) != 0)
        {
            for (unsigned int i = 0; i < count; ++i)
            {
                XWindowAttributes attributes {};

                if (XGetWindowAttributes (display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                    continue;

                int childDepth = 0;
                const auto candidate = deepestViewableChild (children[i], depth + 1, &childDepth);

                if (childDepth > bestDepth)
                {
                    bestDepth = childDepth;
                    best = candidate;
                }
            }

            if (children != nullptr)
                XFree (children);
        }

        if (foundDepth != nullptr)
            *foundDepth = bestDepth;

        return best;
    }

    XWindowShot shoot (XWindowId window, juce::Image* picture = nullptr)
    {
        XWindowAttributes attributes {};

        if (XGetWindowAttributes (display, window, &attributes) == 0)
            return {};

        auto* image = XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height,
                                 AllPlanes, ZPixmap);

        if (image == nullptr)
        {
            XWindowShot shot;
            shot.width = attributes.width;
            shot.height = attributes.height;
            return shot;
        }

        const auto shot = measureShot (attributes.width, attributes.height,
                                       [image] (int x, int y) { return (juce::uint32) XGetPixel (image, x, y); },
                                       picture);
        XDestroyImage (image);
        return shot;
    }

    void sync() { XSync (display, False); }

private:
    Display* display;
};
#endif

// The host's state of the plug-in with the plug-in's "badge" flag set to the given value. The
// flag is one character inside the plug-in's XML, so the blob keeps its length.
juce::MemoryBlock stateWithBadge (juce::AudioPluginInstance& instance, bool badge)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
        return {};

    auto* component = xml->getChildByName ("IComponent");
    juce::MemoryBlock blob;
    blob.fromBase64Encoding (component->getAllSubText());

    const juce::String from = badge ? "badge=\"0\"" : "badge=\"1\"";
    const juce::String to = badge ? "badge=\"1\"" : "badge=\"0\"";
    auto* bytes = static_cast<char*> (blob.getData());
    const auto size = (int) blob.getSize();

    for (int i = 0; i + from.length() <= size; ++i)
    {
        if (std::memcmp (bytes + i, from.toRawUTF8(), (size_t) from.length()) == 0)
        {
            std::memcpy (bytes + i, to.toRawUTF8(), (size_t) to.length());
            component->deleteAllTextElements();
            component->addTextElement (blob.toBase64Encoding());
            juce::MemoryBlock result;
            juce::AudioProcessor::copyXmlToBinary (*xml, result);
            return result;
        }
    }

    return {};
}

constexpr int settleMs = 3000;

// Keeps what the X server shows of the plug-in's window as a PNG in the test output folder, for
// a person to look at.
void savePicture (XReader& x, XWindowId hostWindow, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("TESSALINE_TEST_OUTPUT", {});

    if (folder.isEmpty())
        return;

    juce::Image picture;
    x.shoot (x.deepestViewableChild (hostWindow), &picture);

    if (! picture.isValid())
        return;

    const juce::File file (juce::File (folder).getChildFile (name + ".png"));
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    if (auto stream = file.createOutputStream())
        juce::PNGImageFormat().writeImageToStream (picture, *stream);
}

} // namespace

TEST (EditorWindow, OpensDrawsSwitchesModesAndFollowsHostResizes)
{
    makerSettingsFile ("Tessaline.settings").deleteFile();

    XReader x;
    ASSERT_TRUE (x.isOpen()) << "no X display";

    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    auto& instance = plugin->getInstance();
    ASSERT_TRUE (instance.hasEditor());

    HostWindow window (instance);
    auto* editor = window.getEditor();
    ASSERT_NE (editor, nullptr);

    // In the bottom right corner of the test display (1920 x 1200), away from the windows that
    // editor tests running beside this one open at the top left: the X server's picture of a
    // window shows whatever lies on top of it.
    window.moveTo ({ 1920 - 1080, 1200 - 764 });

    // A fresh user on a display taller than 854 pixels: the design size.
    EXPECT_EQ (editor->getWidth(), 1080);
    EXPECT_EQ (editor->getHeight(), 764);

    const auto shootPlugin = [&]
    {
        window.redraw();
        x.sync();
        return x.shoot (x.deepestViewableChild (window.getNativeWindow()));
    };

    const auto drawnAt = [&] (int w, int h)
    {
        XWindowShot shot;
        const auto ok = pumpUntil ([&]
        {
            shot = shootPlugin();
            return shot.width == w && shot.height == h && shot.distinctColours > 32 && shot.shareOfMainColour < 0.9
                && shot.cornerColours > 8;
        }, settleMs);
        savePicture (x, window.getNativeWindow(), "EditorWindow-" + juce::String (w) + "x" + juce::String (h));
        EXPECT_TRUE (ok) << "plug-in window " << shot.width << " x " << shot.height << ", "
                         << shot.distinctColours << " colours, main colour "
                         << shot.shareOfMainColour * 100.0 << " %, " << shot.cornerColours
                         << " in the bottom right quarter; wanted " << w << " x " << h;
        return ok;
    };

    drawnAt (1080, 764);

    // The product name in the brand block, light text on the dark backdrop: the editor's text
    // reaches the screen (a missing or unusable typeface draws nothing, silently).
    {
        const juce::Rectangle<int> nameArea (60, 8, 160, 36);
        constexpr int minimumLightPixels = 100;
        int lightPixels = 0;

        pumpUntil ([&]
        {
            window.redraw();
            x.sync();
            juce::Image picture;
            x.shoot (x.deepestViewableChild (window.getNativeWindow()), &picture);
            lightPixels = 0;

            for (int py = nameArea.getY(); picture.isValid() && py < nameArea.getBottom(); ++py)
                for (int px = nameArea.getX(); px < nameArea.getRight(); ++px)
                    if (picture.getPixelAt (px, py).getBrightness() > 0.85f)
                        ++lightPixels;

            return lightPixels > minimumLightPixels;
        }, settleMs);

        EXPECT_GT (lightPixels, minimumLightPixels) << "no text in the brand block";
    }

    // The host restores a project saved in the badge: the plug-in's next tick shows the badge and
    // asks the host for the badge's size.
    const auto badgeState = stateWithBadge (instance, true);
    ASSERT_GT (badgeState.getSize(), 0u);
    instance.setStateInformation (badgeState.getData(), (int) badgeState.getSize());
    EXPECT_TRUE (pumpUntil ([&] { return editor->getWidth() == 300; }, settleMs));
    EXPECT_EQ (editor->getHeight(), 120);
    drawnAt (300, 120);

    // The host resizes the badge within its limits, then beyond them.
    editor->setSize (450, 180);
    pumpFor (100);
    EXPECT_EQ (editor->getWidth(), 450);
    EXPECT_EQ (editor->getHeight(), 180);
    drawnAt (450, 180);

    editor->setSize (1000, 400);
    pumpFor (100);
    EXPECT_EQ (editor->getWidth(), 600);
    EXPECT_EQ (editor->getHeight(), 240);

    // And back to the full window, at its own scale.
    const auto fullState = stateWithBadge (instance, false);
    instance.setStateInformation (fullState.getData(), (int) fullState.getSize());
    EXPECT_TRUE (pumpUntil ([&] { return editor->getWidth() == 1080; }, settleMs));
    EXPECT_EQ (editor->getHeight(), 764);

    editor->setSize (900, 637);
    pumpFor (100);
    EXPECT_EQ (editor->getWidth(), 900);
    EXPECT_EQ (editor->getHeight(), 637);
    drawnAt (900, 637);

    editor->setSize (500, 300);
    pumpFor (100);
    EXPECT_GE (editor->getWidth(), 756);
    EXPECT_GE (editor->getHeight(), 534);

    editor->setSize (4000, 3000);
    pumpFor (100);
    EXPECT_EQ (editor->getWidth(), 2160);
    EXPECT_EQ (editor->getHeight(), 1528);

    // Leave the design size behind for the next opening.
    editor->setSize (1080, 764);
    pumpFor (100);
    EXPECT_EQ (editor->getWidth(), 1080);
}

TEST (EditorWindow, OpensAndClosesManyTimes)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    auto& instance = plugin->getInstance();

    // Every opening builds the whole editor, both modes; in the badge only a small window is
    // painted, which keeps the rounds quick in a sanitised Debug build. Under Wine every window
    // costs far more, so fewer rounds.
    const auto badgeState = stateWithBadge (instance, true);
    ASSERT_GT (badgeState.getSize(), 0u);
    instance.setStateInformation (badgeState.getData(), (int) badgeState.getSize());

   #if JUCE_WINDOWS
    constexpr int rounds = 50;
   #else
    constexpr int rounds = 200;
   #endif
    int firstWidth = -1;

    for (int round = 0; round < rounds; ++round)
    {
        HostWindow window (instance);
        ASSERT_NE (window.getEditor(), nullptr) << "round " << round;
        // The badge at whatever scale the settings hold, the same each time.
        const auto width = window.getEditor()->getWidth();
        EXPECT_EQ (width, firstWidth < 0 ? width : firstWidth) << "round " << round;
        EXPECT_NEAR (width / 2.5, window.getEditor()->getHeight(), 1.0) << "round " << round;
        firstWidth = width;
    }

    // Still alive and still able to open, in the full window too.
    const auto fullState = stateWithBadge (instance, false);
    instance.setStateInformation (fullState.getData(), (int) fullState.getSize());
    HostWindow last (instance);
    ASSERT_NE (last.getEditor(), nullptr);
    EXPECT_EQ (last.getEditor()->getWidth(), 1080);
}

TEST (EditorWindow, KeepsItsWindowScaleInTheUsersSettingsFolder)
{
    const auto settings = makerSettingsFile ("Tessaline.settings");

    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    auto& instance = plugin->getInstance();

    {
        HostWindow window (instance);
        ASSERT_NE (window.getEditor(), nullptr);
        window.getEditor()->setSize (900, 637);
        pumpFor (100);
    }

    ASSERT_TRUE (settings.existsAsFile()) << settings.getFullPathName();
    EXPECT_TRUE (settings.loadFileAsString().contains ("windowScale")) << settings.loadFileAsString();

    // The next opening reads it back; then the design size is left for the next test.
    {
        HostWindow window (instance);
        ASSERT_NE (window.getEditor(), nullptr);
        EXPECT_EQ (window.getEditor()->getWidth(), 900);
        window.getEditor()->setSize (1080, 764);
        pumpFor (100);
    }

    // Nothing beside the module.
    const auto strays = getBundle().getParentDirectory().findChildFiles (juce::File::findFiles, true, "*.settings");
    EXPECT_TRUE (strays.isEmpty()) << strays.getFirst().getFullPathName();
}

// A window scale that could not be saved (the settings file was read-only) is saved when the
// plug-in's last instance closes, unless another host saved the scale after it was chosen: the
// user's later choice there stays. The other host is played by writing the file as a save of
// this version writes it, its entry marked by that save.
TEST (EditorWindow, AScaleThatCouldNotBeSavedGivesWayToALaterChoiceOfAnotherHost)
{
    const auto settings = makerSettingsFile ("Tessaline.settings");
    const auto fileWithScale = [] (const juce::String& scale, const juce::String& mark)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"windowScale\" val=\"" + scale + "\""
               + (mark.isEmpty() ? juce::String() : " mark=\"" + mark + "\"") + "/>\n</PROPERTIES>\n";
    };

    const auto savedScale = [&settings] { return valueOnDisk (settings, "windowScale").value_or (juce::String()); };

    const juce::String earlierScale = "1.0", otherHostsScale = "1.2";

    for (const bool otherHostChoosesLater : { false, true })
    {
        SCOPED_TRACE (otherHostChoosesLater ? "another host chooses later" : "nobody chooses later");
        settings.setReadOnly (false);
        ASSERT_TRUE (settings.getParentDirectory().createDirectory());
        ASSERT_TRUE (settings.replaceWithText (fileWithScale (earlierScale, {}), false, false, nullptr));

        {
            auto plugin = loadBundle();
            ASSERT_NE (plugin, nullptr);
            ASSERT_TRUE (settings.setReadOnly (true));

            {
                HostWindow window (plugin->getInstance());
                ASSERT_NE (window.getEditor(), nullptr);
                window.getEditor()->setSize (900, 637);
                pumpFor (100);
            }

            EXPECT_EQ (savedScale(), earlierScale) << "a read-only file is not written";
            ASSERT_TRUE (settings.setReadOnly (false));

            if (otherHostChoosesLater)
            {
                ASSERT_TRUE (settings.replaceWithText (fileWithScale (otherHostsScale, "0123456789abcdef-1.1"), false, false, nullptr));
            }
        }

        // The instance has closed, the last of this program's.
        if (otherHostChoosesLater)
        {
            EXPECT_EQ (savedScale(), otherHostsScale) << settings.loadFileAsString();
        }
        else
        {
            EXPECT_NEAR (savedScale().getDoubleValue(), 900.0 / 1080.0, 0.01) << settings.loadFileAsString();
        }
    }

    // The design size for the next test.
    settings.deleteFile();
}

// The hosted editor's update check, against a feed served on this machine: the bundle reads the
// loopback origin from its test seam (LARKHOLLOW_TEST_FEED_ORIGIN, honoured only for
// http://127.0.0.1:<port>), asks once, and shows the lit "Update 1.2.0" button at its place.
TEST (EditorWindow, ShowsTheUpdateButtonWhenTheFeedAnnouncesANewerRelease)
{
    XReader x;
    ASSERT_TRUE (x.isOpen()) << "no X display";

    LoopbackHttpServer::Answer answer;
    const juce::String feed ("{ \"tessaline\": { \"version\": \"1.2.0\", "
                             "\"url\": \"https://larkhollow.com/download/tessaline\", \"notes\": \"Faster meters.\" } }");
    answer.body = LoopbackHttpServer::text (feed);
    LoopbackHttpServer server (answer);

    struct Environment
    {
        explicit Environment (const juce::String& origin)
        {
            unsetTestEnvironmentVariable ("LARKHOLLOW_NO_UPDATE_CHECK");
            setTestEnvironmentVariable ("LARKHOLLOW_TEST_FEED_ORIGIN", origin);
        }

        ~Environment()
        {
            unsetTestEnvironmentVariable ("LARKHOLLOW_TEST_FEED_ORIGIN");
            setTestEnvironmentVariable ("LARKHOLLOW_NO_UPDATE_CHECK", "1");
        }
    } environment (server.getOrigin());

    // Under Wine the settings folder is shared by the run's test programs: the check starts from
    // no update settings and leaves none behind for the editors of other tests.
    struct UpdateSettings
    {
        const juce::File file { makerSettingsFile ("Updates.settings") };
        UpdateSettings() { file.deleteFile(); }
        ~UpdateSettings() { file.deleteFile(); }
    } updateSettings;

    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    HostWindow window (plugin->getInstance());
    ASSERT_NE (window.getEditor(), nullptr);
    ASSERT_EQ (window.getEditor()->getWidth(), 1080);

    // The update button's place in the full window at its design size.
    const juce::Rectangle<int> buttonArea { 716, 14, 160, 34 };
    const auto buttonPixels = [&]
    {
        juce::Image picture;
        window.redraw();
        x.sync();
        x.shoot (x.deepestViewableChild (window.getNativeWindow()), &picture);
        return picture.isValid() && picture.getBounds().contains (buttonArea) ? picture.getClippedImage (buttonArea).createCopy()
                                                                              : juce::Image();
    };

    ASSERT_TRUE (pumpUntil ([&] { return server.getRequestCount() == 1; }, settleMs)) << "the editor asked for the feed";
    EXPECT_TRUE (server.getRequests()[0].contains ("\r\nUser-Agent: Larkhollow-tessaline/1.0.1\r\n"));

    // Lit: most of the area in one saturated accent colour, with light text on it.
    const auto lit = [] (const juce::Image& image)
    {
        if (! image.isValid())
            return false;

        int saturated = 0, light = 0, total = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x0 = 0; x0 < image.getWidth(); ++x0)
            {
                const auto c = image.getPixelAt (x0, y);
                saturated += c.getSaturation() > 0.45f && c.getBrightness() > 0.35f ? 1 : 0;
                light += c.getBrightness() > 0.9f && c.getSaturation() < 0.25f ? 1 : 0;
                ++total;
            }

        return saturated > total / 3 && light > 40;
    };

    juce::Image shown;
    EXPECT_TRUE (pumpUntil ([&] { shown = buttonPixels(); return lit (shown); }, settleMs)) << "the update button is lit at its place";
    savePicture (x, window.getNativeWindow(), "EditorWindow-updateAvailable");
    EXPECT_EQ (server.getRequestCount(), 1);
}
