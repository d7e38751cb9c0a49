/*
 * Checks that with the Arabic locale applied, labels holding a Latin device name align to the
 * right. It looks at four places: the device row on the devices tab, the editor dialog's title,
 * the media tile's name and the address beside it. Each place has a lambda that navigates there
 * and returns an item to search. labelReading then walks that item for a text element with the
 * expected string. After each place the navigator pops to the root, and at the end the locale goes
 * back to English before the window is torn down.
 */
#include "ui/devices/devices_tab_fixture.h"

#include "ui/devices/device_screens_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace couchwave {
namespace {

using test::DevicesTab;
using test::findItem;
using test::waitFor;

// The label under `within` that reads `text`, or null.
QQuickItem* labelReading(QQuickItem* within, const QString& text)
{
    // A null root gives null, so a caller may pass what a lambda returned before the view has
    // produced anything.
    if (!within)
        return nullptr;
    // Searches depth-first in child order and returns the first text item whose text matches
    // exactly.
    if (within->inherits("QQuickText") && within->property("text").toString() == text)
        return within;
    for (QQuickItem* child : within->childItems()) {
        if (QQuickItem* found = labelReading(child, text))
            return found;
    }
    return nullptr;
}

// In Arabic, a Latin name in a row takes the row's leading edge, the right, as the Arabic texts
// beside it do; so does the address beside the model in a media row.
TEST_F(DevicesTab, InArabicALatinNameTakesTheLeadingEdgeOfEachKindOfRow)
{
    test::runTask(ui.texts.applyLocale(AppLocale::ar));
    MediaTabInputs inputs;
    inputs.nearby = {test::nearbyDevice("aa", DeviceType::mac, "Studio")};
    inputs.paired = {test::pairedRecord(inputs.nearby[0])};
    QStringList opened;
    MediaTabModel media(std::make_unique<test::InputsMediaTabSource>(inputs),
        std::make_unique<test::RecordedMediaTabRoutes>(opened), ui.texts);
    root.home->setMediaTab(&media);

    const auto onDevicesTab = [&] {
        root.home->selectTab(int(HomeTabIndex::devices));
        // shownRow(0) may still be null right after the tab switch; waitFor keeps calling until it
        // is not.
        return shownRow(0);
    };
    const auto inEditor = [&]() -> QQuickItem* {
        root.home->selectTab(int(HomeTabIndex::devices));
        // The editor is opened only while no route is open, so repeated calls from waitFor do not
        // stack dialogs.
        if (ui.navigator.openRoutes() == 0 && shownRow(0))
            test::clickItem(root.window, QStringLiteral("pairedDevice_0"));
        QObject* top = ui.navigator.topRoute();
        // Returns the title only once the top route reports it has opened; until then null makes
        // waitFor try again.
        return top && top->property("opened").toBool() ? findItem(root.window, QStringLiteral("dialogTitle")) : nullptr;
    };
    const auto onMediaTab = [&] {
        root.home->selectTab(int(HomeTabIndex::media));
        return findItem(root.window, QStringLiteral("tileContent"));
    };
    const std::vector<std::tuple<const char*, std::function<QQuickItem*()>, QString>> rows{
        {"device row", onDevicesTab, QStringLiteral("Studio")},
        {"editor title", inEditor, QStringLiteral("Studio")},
        {"media tile", onMediaTab, QStringLiteral("Studio")},
        {"media tile's address", onMediaTab, QStringLiteral("10.0.0.7")},
    };
    for (const auto& [what, show, text] : rows) {
        SCOPED_TRACE(what);
        QQuickItem* label = nullptr;
        // The predicate stores the match in `label` and succeeds only when the label exists and is
        // visible.
        ASSERT_TRUE(waitFor([&] { return (label = labelReading(show(), text)) && label->isVisible(); }));
        // effectiveHorizontalAlignment is the alignment after right-to-left mirroring, so
        // AlignRight here is the leading edge in Arabic.
        EXPECT_EQ(label->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignRight));
        // Each place starts from the root with no dialog open, which inEditor relies on before it
        // clicks a row.
        ui.navigator.popToRoot();
        ASSERT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
    }
    // Restores English so later tests sharing the translation settings read English texts.
    test::runTask(ui.texts.applyLocale(AppLocale::en));
    // The window goes before the media tab's model.
    root.view.reset();
    // The view was just destroyed, so the raw window pointer is cleared with it.
    root.window = nullptr;
}

} // namespace
} // namespace couchwave
