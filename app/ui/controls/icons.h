#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <span>

class QQmlEngine;
class QJSEngine;

namespace couchwave {

// The icon font embedded in the application's resources (Material Icons, Apache-2.0).
inline constexpr auto kIconFontResource = ":/fonts/MaterialIcons-Regular.ttf";
inline constexpr auto kIconFontFamily = "Material Icons";

// One icon the screens name, and its code point in the icon font.
struct IconGlyph
{
    const char* name;
    char16_t codePoint;
};

// Every icon the screens use, by the name they use it under.
std::span<const IconGlyph> iconGlyphs();

// Adds the icon font to the application's fonts once; false when the resource is missing.
bool loadIconFont();

// Every icon name QML may read, once: the properties below are made from it.
#define COUCHWAVE_ICONS(X) \
    X(menu) \
    X(settings) \
    X(warning) \
    X(error) \
    X(close) \
    X(back) \
    X(add) \
    X(clearHistory) \
    X(quickOptions) \
    X(refresh) \
    X(filter) \
    X(expandMore) \
    X(expandLess) \
    X(hint) \
    X(tabMedia) \
    X(tabHistory) \
    X(tabDevices) \
    X(tabSettings) \
    X(tabAbout) \
    X(deviceAndroid) \
    X(deviceIos) \
    X(deviceMac) \
    X(deviceWindows) \
    X(deviceLinux) \
    X(deviceUnknown) \
    X(deviceThis) \
    X(actionPrevious) \
    X(actionPlay) \
    X(actionPause) \
    X(actionPlayPause) \
    X(actionNext) \
    X(actionVolumeDown) \
    X(actionMute) \
    X(actionUnmute) \
    X(actionVolumeUp) \
    X(actionOpenUrl) \
    X(actionOpenFile) \
    X(actionFullScreen) \
    X(approve) \
    X(lookUpAddress) \
    X(sortUp) \
    X(sortDown) \
    X(video) \
    X(audio) \
    X(gridView) \
    X(listView) \
    X(sort) \
    X(otherFile) \
    X(checkBox) \
    X(checkBoxBlank) \
    X(tabLog) \
    X(tabInfo) \
    X(edit) \
    X(remove) \
    X(dragHandle) \
    X(done) \
    X(folder) \
    X(removeFolder) \
    X(fileExtensions) \
    X(historyDepth) \
    X(deviceName) \
    X(network) \
    X(hideUnpaired) \
    X(blockPairing) \
    X(networkLog) \
    X(language) \
    X(themeLight) \
    X(themeSystem) \
    X(themeDark) \
    X(accentColor) \
    X(autostart) \
    X(runInBackground) \
    X(welcomeAgain) \
    X(feedback) \
    X(homepage) \
    X(exportTranslation) \
    X(more) \
    X(repeat) \
    X(details) \
    X(clock) \
    X(link)

// The icons for QML (`Icons`): `Icons.menu` is the glyph to draw in `Icons.family`.
class IconSet : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Icons)
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)
#define COUCHWAVE_ICON_PROPERTY(name) Q_PROPERTY(QString name READ name CONSTANT)
    COUCHWAVE_ICONS(COUCHWAVE_ICON_PROPERTY)
#undef COUCHWAVE_ICON_PROPERTY
public:
    using QObject::QObject;
    static IconSet* create(QQmlEngine* engine, QJSEngine*);

    QString family() const { return QString::fromLatin1(kIconFontFamily); }
    // The glyph of an icon of iconGlyphs(); empty for a name it does not hold.
    static QString glyph(const char* name);
    // The icon of a device type, by its index in DeviceType order.
    Q_INVOKABLE QString deviceType(int index) const;

#define COUCHWAVE_ICON_READ(name) QString name() const { return glyph(#name); }
    COUCHWAVE_ICONS(COUCHWAVE_ICON_READ)
#undef COUCHWAVE_ICON_READ
};

} // namespace couchwave
