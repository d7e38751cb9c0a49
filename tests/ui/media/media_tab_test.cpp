#include "ui/devices/device_screens_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::clickItem;
using test::findItem;
using test::nearbyDevice;
using test::waitFor;

class MediaTab : public ::testing::Test
{
protected:
    // The filter is stored at once, and the tab hears of it.
    class FilteredSource final : public test::InputsMediaTabSource
    {
    public:
        explicit FilteredSource(MediaTab& tab) : InputsMediaTabSource(tab.inputs), m_tab(tab) {}
        void setHiddenTypes(int bits) override
        {
            m_tab.inputs.hideDeviceTypes = bits;
            m_tab.model->refresh();
        }

    private:
        MediaTab& m_tab;
    };

    test::UiObjects ui;
    void SetUp() override
    {
        inputs.nearby = {nearbyDevice("a", DeviceType::mac, "Studio"),
            nearbyDevice("b", DeviceType::windows, "<b>Den</b>"), nearbyDevice("c", DeviceType::android, "Phone")};
        inputs.paired = {test::pairedRecord(inputs.nearby[1])};
        model = std::make_unique<MediaTabModel>(std::make_unique<FilteredSource>(*this),
            std::make_unique<test::RecordedMediaTabRoutes>(opened), ui.texts);
        root = test::loadRoot(ui, 800);
        ASSERT_TRUE(root.window);
        root.home->setMediaTab(model.get());
    }
    void TearDown() override
    {
        EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
    }
    QString text(const char* name)
    {
        QQuickItem* item = findItem(root.window, QString::fromLatin1(name));
        return item ? item->property("text").toString() : QStringLiteral("(none)");
    }

    test::QmlWarningGuard guard;
    MediaTabInputs inputs;
    QStringList opened;
    std::unique_ptr<MediaTabModel> model;
    test::LoadedRoot root;
};

TEST_F(MediaTab, ListsPairedDevicesFirstThenUnpairedOnesAndThisDevice)
{
    ASSERT_TRUE(waitFor([&] { return findItem(root.window, QStringLiteral("mainDevice_1")); }));
    EXPECT_EQ(text("mainDevice_0"), QStringLiteral("<b>Den</b>"));
    EXPECT_EQ(text("mainDevice_1"), QStringLiteral("Studio *"));
    // Without a model the type's label stands in.
    EXPECT_EQ(findItem(root.window, QStringLiteral("mainDevice_0"))->property("deviceModel").toString(), QStringLiteral("Windows"));
    EXPECT_EQ(findItem(root.window, QStringLiteral("mainDevice_1"))->property("deviceType").toInt(), int(DeviceType::mac));
    EXPECT_FALSE(findItem(root.window, QStringLiteral("mainDevice_2")));
    EXPECT_TRUE(findItem(root.window, QStringLiteral("thisDeviceRow"))->isVisible());
    EXPECT_FALSE(findItem(root.window, QStringLiteral("deviceListSkeleton"))->isVisible());

    ASSERT_TRUE(clickItem(root.window, QStringLiteral("mainDevice_1")));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("thisDeviceRow")));
    EXPECT_EQ(opened, (QStringList{"a", "this"}));
}

// A device that comes, changes or goes touches its own row: the rows already shown stay the
// items they are, so a busy network does not build the whole list again and again.
TEST_F(MediaTab, AComingOrChangedDeviceTouchesOnlyItsOwnRow)
{
    ASSERT_TRUE(waitFor([&] { return findItem(root.window, QStringLiteral("mainDevice_1")); }));
    QQuickItem* first = findItem(root.window, QStringLiteral("mainDevice_0"));
    QQuickItem* second = findItem(root.window, QStringLiteral("mainDevice_1"));
    QSignalSpy resets(model->mainDevices(), &QAbstractItemModel::modelReset);

    inputs.nearby.append(nearbyDevice("d", DeviceType::linux, "Attic"));
    model->refresh();
    ASSERT_TRUE(waitFor([&] { return findItem(root.window, QStringLiteral("mainDevice_2")); }));
    EXPECT_EQ(text("mainDevice_2"), QStringLiteral("Attic *"));

    inputs.nearby[0] = nearbyDevice("a", DeviceType::mac, "Studio 2");
    model->refresh();
    EXPECT_TRUE(waitFor([&] { return text("mainDevice_1") == QStringLiteral("Studio 2 *"); }));

    inputs.nearby.removeAt(3);
    model->refresh();
    EXPECT_TRUE(waitFor([&] { return !findItem(root.window, QStringLiteral("mainDevice_2")); }));

    EXPECT_EQ(findItem(root.window, QStringLiteral("mainDevice_0")), first);
    EXPECT_EQ(findItem(root.window, QStringLiteral("mainDevice_1")), second);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(model->mainDevices()->rowCount(), 2);
}

// With many devices only the rows in sight draw and make their content (the labels and their
// layouts); scrolling brings the others' back, while every row stays in the list, at its
// height, for the keyboard and screen readers.
TEST_F(MediaTab, OnlyTheRowsInSightDraw)
{
    for (int i = 0; i < 40; ++i)
        inputs.nearby.append(nearbyDevice(QByteArray("many" + QByteArray::number(i)).constData(), DeviceType::linux, "Many"));
    model->refresh();
    const auto tile = [&](int row) { return findItem(root.window, QStringLiteral("mainDevice_%1").arg(row)); };
    const auto drawn = [&](int row) { return tile(row) ? tile(row)->property("drawn").toBool() : false; };
    const auto hasContent = [&](int row) {
        QObject* content = tile(row) ? tile(row)->findChild<QObject*>(QStringLiteral("tileContent")) : nullptr;
        return content && content->property("item").value<QObject*>() != nullptr;
    };
    ASSERT_TRUE(waitFor([&] { return tile(41); }));
    // Once laid out, the rows below the list's end stop drawing.
    EXPECT_TRUE(waitFor([&] { return !drawn(41); }));
    EXPECT_TRUE(drawn(0));
    EXPECT_TRUE(hasContent(0));
    EXPECT_FALSE(hasContent(41));
    EXPECT_TRUE(tile(41)->isVisible());
    EXPECT_EQ(tile(41)->height(), tile(0)->height());
    // The room kept is the room the content takes: no row grows or shrinks as it comes in sight.
    const auto* content = tile(0)->findChild<QObject*>(QStringLiteral("tileContent"))->property("item").value<QQuickItem*>();
    EXPECT_EQ(content->implicitHeight(), tile(0)->property("contentHeightHint").toReal());

    QQuickItem* list = findItem(root.window, QStringLiteral("mediaList"));
    ASSERT_TRUE(list);
    list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
    EXPECT_TRUE(waitFor([&] { return drawn(41) && !drawn(0); }));
    EXPECT_TRUE(hasContent(41));
    EXPECT_FALSE(hasContent(0));
    EXPECT_EQ(tile(41)->height(), tile(0)->height());
    EXPECT_EQ(tile(41)->property("text").toString(), QStringLiteral("Many *"));
}

TEST_F(MediaTab, HiddenTypesMoveIntoShowMore)
{
    model->setTypeShown(int(DeviceType::mac), false);
    model->setTypeShown(int(DeviceType::thisDevice), false);
    EXPECT_EQ(model->mainDevices()->rowCount(), 1);
    EXPECT_EQ(model->moreDevices()->rowCount(), 1);
    EXPECT_FALSE(model->thisInMain());
    EXPECT_TRUE(model->thisInMore());
    EXPECT_FALSE(model->typeShown(int(DeviceType::mac)));

    EXPECT_FALSE(findItem(root.window, QStringLiteral("moreSection"))->isVisible());
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("showMoreToggle")));
    ASSERT_TRUE(waitFor([&] { return findItem(root.window, QStringLiteral("moreDevice_0")); }));
    EXPECT_EQ(text("moreDevice_0"), QStringLiteral("Studio *"));
    EXPECT_EQ(text("showMoreToggle"), QStringLiteral("Show less"));
}

// The filter menu stays open while its rows are pressed, so several types go in one visit.
TEST_F(MediaTab, TheFilterMenuStaysOpenWhileTypesAreSwitched)
{
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("filterButton")));
    QObject* menu = findItem(root.window, QStringLiteral("filterButton"))->findChild<QObject*>(QStringLiteral("filterMenu"));
    ASSERT_TRUE(menu);
    ASSERT_TRUE(waitFor([&] { return menu->property("opened").toBool(); }));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("filter_2")));
    ASSERT_TRUE(waitFor([&] { return !model->typeShown(int(DeviceType::mac)); }));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("filter_3")));
    ASSERT_TRUE(waitFor([&] { return !model->typeShown(int(DeviceType::windows)); }));
    EXPECT_TRUE(menu->property("opened").toBool());
    EXPECT_FALSE(findItem(root.window, QStringLiteral("filter_2"))->property("checked").toBool());
    EXPECT_TRUE(findItem(root.window, QStringLiteral("filter_4"))->property("checked").toBool());
    EXPECT_EQ(inputs.hideDeviceTypes, (1 << int(DeviceType::mac)) | (1 << int(DeviceType::windows)));
    QTest::keyClick(root.window, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !menu->property("visible").toBool(); }));
}

TEST_F(MediaTab, ThePlaceholderStandsInWhileNothingIsListed)
{
    inputs.nearby.clear();
    inputs.thisDeviceType = DeviceType::android;
    model->refresh();
    EXPECT_EQ(model->mainCount(), 0);
    EXPECT_TRUE(waitFor([&] { return findItem(root.window, QStringLiteral("deviceListSkeleton"))->isVisible(); }));
}

} // namespace
} // namespace couchwave
