/*
 * Maps the icon names QML asks for to code points of the bundled icon font and loads that font
 * once per process. IconSet::glyph searches the table by name and returns a one-character string
 * to draw in that font, or an empty string for an unknown name. deviceType turns a device index
 * into one of the device glyphs. create loads the font before it makes the QML singleton. Several
 * names share a code point, for example the settings pair and the three info icons.
 */
#include "ui/controls/icons.h"

#include <QFontDatabase>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QQmlEngine>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

Q_LOGGING_CATEGORY(lcIcons, "Icons")

namespace couchwave {
namespace {

// Code points of the Material Icons font (its names in the comments).
constexpr std::array kGlyphs{
    IconGlyph{"menu", 0xe5d2},              // menu
    IconGlyph{"settings", 0xe8b8},          // settings
    IconGlyph{"warning", 0xe002},           // warning
    IconGlyph{"error", 0xe000},             // error
    IconGlyph{"close", 0xe5cd},             // close
    IconGlyph{"back", 0xe5c4},              // arrow_back
    IconGlyph{"add", 0xe145},               // add
    IconGlyph{"clearHistory", 0xe16c},      // delete_sweep
    IconGlyph{"quickOptions", 0xe429},      // tune
    IconGlyph{"refresh", 0xe5d5},           // refresh
    IconGlyph{"filter", 0xe152},            // filter_list
    IconGlyph{"expandMore", 0xe5cf},        // expand_more
    IconGlyph{"expandLess", 0xe5ce},        // expand_less
    IconGlyph{"hint", 0xe88e},              // info
    IconGlyph{"tabMedia", 0xe1c4},          // play_circle
    IconGlyph{"tabHistory", 0xe889},        // history
    IconGlyph{"tabDevices", 0xe1b1},        // devices
    IconGlyph{"tabSettings", 0xe8b8},       // settings
    IconGlyph{"tabAbout", 0xe88e},          // info
    IconGlyph{"deviceAndroid", 0xe859},     // android
    IconGlyph{"deviceIos", 0xe325},         // phone_iphone
    IconGlyph{"deviceMac", 0xe320},         // laptop_mac
    IconGlyph{"deviceWindows", 0xe30c},     // desktop_windows
    IconGlyph{"deviceLinux", 0xe30a},       // computer
    IconGlyph{"deviceUnknown", 0xe337},     // devices_other
    IconGlyph{"deviceThis", 0xe326},        // phonelink
    IconGlyph{"actionPrevious", 0xe045},    // skip_previous
    IconGlyph{"actionPlay", 0xe037},        // play_arrow
    IconGlyph{"actionPause", 0xe034},       // pause
    IconGlyph{"actionPlayPause", 0xe039},   // play_circle_outline
    IconGlyph{"actionNext", 0xe044},        // skip_next
    IconGlyph{"actionVolumeDown", 0xe15b},  // remove: the speaker glyphs are the mute button's
    IconGlyph{"actionMute", 0xe04f},        // volume_off
    IconGlyph{"actionUnmute", 0xe050},      // volume_up
    IconGlyph{"actionVolumeUp", 0xe145},    // add
    IconGlyph{"actionOpenUrl", 0xe157},     // link
    IconGlyph{"actionOpenFile", 0xe2c8},    // folder_open
    IconGlyph{"actionFullScreen", 0xe5d0},  // fullscreen
    IconGlyph{"approve", 0xe5ca},           // check
    IconGlyph{"lookUpAddress", 0xe894},     // language
    IconGlyph{"sortUp", 0xe5d8},            // arrow_upward
    IconGlyph{"sortDown", 0xe5db},          // arrow_downward
    IconGlyph{"video", 0xe04b},             // videocam
    IconGlyph{"audio", 0xe405},             // music_note
    IconGlyph{"gridView", 0xe8f0},          // view_module
    IconGlyph{"listView", 0xe896},          // list
    IconGlyph{"sort", 0xe164},              // sort
    IconGlyph{"otherFile", 0xe24d},         // insert_drive_file
    IconGlyph{"checkBox", 0xe834},          // check_box
    IconGlyph{"checkBoxBlank", 0xe835},     // check_box_outline_blank
    IconGlyph{"tabLog", 0xe873},            // description
    IconGlyph{"tabInfo", 0xe88e},           // info
    IconGlyph{"edit", 0xe3c9},              // edit
    IconGlyph{"remove", 0xe872},            // delete
    IconGlyph{"dragHandle", 0xe25d},        // drag_handle
    IconGlyph{"done", 0xe876},              // done
    IconGlyph{"folder", 0xe2c7},            // folder
    IconGlyph{"removeFolder", 0xe872},      // delete
    IconGlyph{"fileExtensions", 0xe87b},    // extension
    IconGlyph{"historyDepth", 0xe242},      // format_list_numbered
    IconGlyph{"deviceName", 0xe3c9},        // edit
    IconGlyph{"network", 0xeb2f},           // lan
    IconGlyph{"hideUnpaired", 0xe8f5},      // visibility_off
    IconGlyph{"blockPairing", 0xe14b},      // block
    IconGlyph{"networkLog", 0xe868},        // bug_report
    IconGlyph{"language", 0xe8e2},          // translate
    IconGlyph{"themeLight", 0xe518},        // light_mode
    IconGlyph{"themeSystem", 0xe1ab},       // brightness_auto
    IconGlyph{"themeDark", 0xe51c},         // dark_mode
    IconGlyph{"accentColor", 0xe40a},       // palette
    IconGlyph{"autostart", 0xe8ac},         // power_settings_new
    IconGlyph{"runInBackground", 0xe53b},   // layers
    IconGlyph{"welcomeAgain", 0xe042},      // replay
    IconGlyph{"feedback", 0xe87f},          // feedback
    IconGlyph{"homepage", 0xe88a},          // home
    IconGlyph{"exportTranslation", 0xe171}, // save_alt
    IconGlyph{"more", 0xe5d4},              // more_vert
    IconGlyph{"repeat", 0xe042},            // replay
    IconGlyph{"details", 0xe88f},           // info_outline
    IconGlyph{"clock", 0xe8b5},             // schedule
    IconGlyph{"link", 0xe157},              // link
};

} // namespace

// Indexes 0 to 6 map in the order of kTypes, so inserting a type in the middle would shift every
// later index. For example, 3 gives deviceWindows, and -1 or 7 gives deviceUnknown.
QString IconSet::deviceType(int index) const
{
    static constexpr const char* kTypes[] = {
        "deviceAndroid", "deviceIos", "deviceMac", "deviceWindows", "deviceLinux", "deviceUnknown", "deviceThis"};
    if (index < 0 || index >= int(std::size(kTypes)))
        return glyph("deviceUnknown");
    return glyph(kTypes[index]);
}

std::span<const IconGlyph> iconGlyphs()
{
    // The span covers the static constexpr table, so it stays valid for the whole program.
    return kGlyphs;
}

bool loadIconFont()
{
    // A function-local static initialises once, even with concurrent callers. A failed load is
    // remembered, so it is neither retried nor warned about twice.
    static const bool loaded = [] {
        // addApplicationFont returns -1 when the font resource cannot be read or parsed.
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(kIconFontResource)) < 0) {
            qCWarning(lcIcons) << "The icon font could not be loaded";
            return false;
        }
        return true;
    }();
    return loaded;
}

QString IconSet::glyph(const char* name)
{
    // A linear strcmp search in which the first entry with that name wins; with about eighty
    // entries a map would gain little.
    const auto found = std::find_if(kGlyphs.begin(), kGlyphs.end(),
        [name](const IconGlyph& g) { return std::strcmp(g.name, name) == 0; });
    // Every code point in the table is below 0x10000, so one QChar holds it; a name that is not in
    // the table gives an empty string, which draws nothing.
    return found == kGlyphs.end() ? QString() : QString(QChar(found->codePoint));
}

IconSet* IconSet::create(QQmlEngine* engine, QJSEngine*)
{
    // The font is registered before any QML reads a glyph, so text set in the icon font does not
    // first render with a fallback font. A failed load still creates the singleton.
    loadIconFont();
    return new IconSet(engine);
}

} // namespace couchwave
