// Pictures of the update checker's user interface: the full window announcing 1.2.0 with its lit
// update button, the update menu with wrapped release notes and with no news, and the alert that
// answers a manual check without news.

#include "ViewGallery.h"

#include "editor/EditorContent.h"
#include "processor/TessalineProcessor.h"
#include "update/Checker.h"

namespace
{
const juce::String notes ("Faster meters, a clearer verdict when the low end folds in mono, and a fix for "
                          "the band splits jumping back after a host reloads the set. Also: lower CPU use "
                          "in the vectorscope, smoother knobs and a sharper badge on large displays.");

juce::String feedAnnouncing (const juce::String& version, const juce::String& releaseNotes)
{
    return "{ \"tessaline\": { \"version\": \"" + version
           + "\", \"url\": \"https://larkhollow.com/download/tessaline\", \"notes\": \"" + releaseNotes + "\" } }";
}

// Stores a feed as the checker's last answer for the life of the object.
struct StoredFeed
{
    explicit StoredFeed (const juce::String& feed)
    {
        LarkUpdate::openSettings()->setValue ("tessaline.latest", feed);
    }

    ~StoredFeed() { LarkUpdate::openSettings()->removeValue ("tessaline.latest"); }
};

// The full window, whose checker found 1.2.0 in its stored feed at the start.
class AnnouncingWindow final : public juce::Component
{
public:
    AnnouncingWindow()
    {
        addAndMakeVisible (*content);
        setSize (EditorContent::designWidth, EditorContent::designHeight);
    }

    void resized() override { content->setBounds (getLocalBounds()); }

private:
    TessalineProcessor processor;
    StoredFeed stored { feedAnnouncing ("1.2.0", notes) };
    std::unique_ptr<EditorContent> content = std::make_unique<EditorContent> (processor);
};

// A popup menu drawn item by item with the look-and-feel's own menu painters, as JUCE's menu
// window draws it, on top of the window's background.
class MenuPicture final : public juce::Component
{
public:
    explicit MenuPicture (const juce::String& storedFeed)
    {
        StoredFeed stored (storedFeed);
        LarkUpdate::Checker checker ("tessaline", "Tessaline", "1.0.1");
        checker.start();
        menu = checker.buildMenu();
    }

    void paint (juce::Graphics& g) override
    {
        auto& lf = getLookAndFeel();
        const juce::PopupMenu::Options options;
        const auto border = lf.getPopupMenuBorderSizeWithOptions (options);

        struct Row { const juce::PopupMenu::Item* item; int height; };
        std::vector<Row> rows;
        int width = 0, height = 2 * border;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            int w = 0, h = 0;
            lf.getIdealPopupMenuItemSizeWithOptions (item.text, item.isSeparator, -1, w, h, options);

            if (item.isSectionHeader)
            {
                h += h / 2;
                w += w / 4;
            }

            rows.push_back ({ &item, h });
            width = juce::jmax (width, w);
            height += h;
        }

        width += 2 * border;
        const auto origin = juce::Point<int> (menuMargin, menuMargin);

        {
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (origin);
            g.reduceClipRegion (0, 0, width, height);
            lf.drawPopupMenuBackgroundWithOptions (g, width, height, options);
        }

        auto y = origin.y + border;

        for (const auto& row : rows)
        {
            const juce::Rectangle<int> area (origin.x + border, y, width - 2 * border, row.height);

            if (row.item->isSectionHeader)
                lf.drawPopupMenuSectionHeaderWithOptions (g, area, row.item->text, options);
            else
                lf.drawPopupMenuItemWithOptions (g, area, false, *row.item, options);

            y += row.height;
        }
    }

private:
    static constexpr int menuMargin = 12;
    juce::PopupMenu menu;
};

// The alert as the user sees it: JUCE's own alert window, drawn by JUCE's default look-and-feel
// (the editor's look-and-feel is never the default one), over the editor's background.
class AlertPicture final : public juce::Component
{
public:
    AlertPicture()
    {
        LarkUpdate::Checker checker ("tessaline", "Tessaline", "1.0.1");
        const auto options = LarkUpdate::Checker::makeAlertOptions ("Tessaline", checker.manualAnswerText (false));
        auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();
        alert.reset (lf.createAlertWindow (options.getTitle(), options.getMessage(), options.getButtonText (0), {}, {},
                                           options.getIconType(), options.getNumButtons(), nullptr));
        alert->setLookAndFeel (&lf);
        addAndMakeVisible (*alert);
    }

    ~AlertPicture() override { alert->setLookAndFeel (nullptr); }

    void resized() override
    {
        // The alert sizes itself within its parent's width: lay it out again inside this one.
        alert->sendLookAndFeelChange();
        alert->setCentrePosition (getLocalBounds().getCentre());
    }

private:
    std::unique_ptr<juce::AlertWindow> alert;
};

const ViewPictureRegistrar registrar ({
    { "EditorContent-updateAvailable", EditorContent::designWidth, EditorContent::designHeight,
      [] { return std::make_unique<AnnouncingWindow>(); } },
    { "UpdateMenu-wrappedNotes", 400, 230,
      [] { return std::make_unique<MenuPicture> (feedAnnouncing ("1.2.0", notes)); } },
    { "UpdateMenu-noNews", 260, 110,
      [] { return std::make_unique<MenuPicture> (feedAnnouncing ("1.0.1", notes)); } },
    { "UpdateAlert-notReached", 760, 190,
      [] { return std::make_unique<AlertPicture>(); } },
});
} // namespace
