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
    // `count` more nearby devices, all in the main list after the first two rows.
    void listMany(int count)
    {
        for (int i = 0; i < count; ++i)
            inputs.nearby.append(nearbyDevice(("many" + QByteArray::number(i)).constData(), DeviceType::linux, "Many"));
        model->refresh();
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

// With many devices only the rows in sight, and a few beyond them, are made; those beyond sight
// make no content (their labels and layouts) and draw nothing. Scrolling makes the others, and
// every row keeps the height its content takes.
TEST_F(MediaTab, OnlyTheRowsInSightAreMadeAndDrawn)
{
    listMany(40);
    const auto tile = [&](int row) { return findItem(root.window, QStringLiteral("mainDevice_%1").arg(row)); };
    const auto drawn = [&](int row) { return tile(row) ? tile(row)->property("drawn").toBool() : false; };
    const auto hasContent = [&](int row) {
        QObject* content = tile(row) ? tile(row)->findChild<QObject*>(QStringLiteral("tileContent")) : nullptr;
        return content && content->property("item").value<QObject*>() != nullptr;
    };
    const auto lastMade = [&] {
        int last = 0;
        while (tile(last + 1))
            ++last;
        return last;
    };
    ASSERT_TRUE(waitFor([&] { return tile(0) && drawn(0) && hasContent(0); }));
    // The list makes a few rows beyond its end ahead of a scroll; they draw nothing.
    ASSERT_TRUE(waitFor([&] { return !drawn(lastMade()); }));
    const int last = lastMade();
    EXPECT_LT(last, 41);
    EXPECT_FALSE(hasContent(last));
    EXPECT_EQ(tile(last)->height(), tile(0)->height());
    // The room kept is the room the content takes: no row grows or shrinks as it comes in sight.
    const auto* content = tile(0)->findChild<QObject*>(QStringLiteral("tileContent"))->property("item").value<QQuickItem*>();
    EXPECT_EQ(content->implicitHeight(), tile(0)->property("contentHeightHint").toReal());
    const qreal rowHeight = tile(0)->height();

    QQuickItem* list = findItem(root.window, QStringLiteral("mediaList"));
    ASSERT_TRUE(list);
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    EXPECT_TRUE(waitFor([&] { return drawn(41) && hasContent(41) && !drawn(0); }));
    EXPECT_FALSE(hasContent(0));
    EXPECT_EQ(tile(41)->height(), rowHeight);
    EXPECT_EQ(tile(41)->property("text").toString(), QStringLiteral("Many *"));
}

// Tab goes through every row in order, those not made yet too, and on to this device; Shift+Tab
// comes back the same way. Rows made as the list scrolls take their place in that order.
TEST_F(MediaTab, TabAndShiftTabReachEveryRowInOrder)
{
    listMany(40);
    const auto focused = [&] {
        QQuickItem* item = root.window->activeFocusItem();
        return item ? item->objectName() : QString();
    };
    const auto reaches = [&](Qt::Key key, const QString& name) {
        QTest::keyClick(root.window, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        return waitFor([&] { return focused() == name; }, 2000);
    };
    QQuickItem* list = findItem(root.window, QStringLiteral("mediaList"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitFor([&] { return list->property("count").toInt() == 42; }));
    findItem(root.window, QStringLiteral("filterButton"))->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_EQ(focused(), QStringLiteral("filterButton"));
    const auto row = [](int index) { return QStringLiteral("mainDevice_%1").arg(index); };
    for (int index = 0; index < 42; ++index)
        ASSERT_TRUE(reaches(Qt::Key_Tab, row(index))) << "Tab stopped at " << focused().toStdString();
    ASSERT_TRUE(reaches(Qt::Key_Tab, QStringLiteral("thisDeviceRow"))) << focused().toStdString();
    for (int index = 41; index >= 0; --index)
        ASSERT_TRUE(reaches(Qt::Key_Backtab, row(index))) << "Shift+Tab stopped at " << focused().toStdString();
    EXPECT_TRUE(reaches(Qt::Key_Backtab, QStringLiteral("filterButton"))) << focused().toStdString();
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

    // Closed, the section makes no row for what it hides.
    EXPECT_FALSE(findItem(root.window, QStringLiteral("moreSection"))->isVisible());
    EXPECT_FALSE(findItem(root.window, QStringLiteral("moreDevice_0")));
    EXPECT_FALSE(findItem(root.window, QStringLiteral("thisDeviceMoreRow")));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("showMoreToggle")));
    ASSERT_TRUE(waitFor([&] { return findItem(root.window, QStringLiteral("moreDevice_0")); }));
    EXPECT_EQ(text("moreDevice_0"), QStringLiteral("Studio *"));
    EXPECT_TRUE(findItem(root.window, QStringLiteral("thisDeviceMoreRow"))->isVisible());
    EXPECT_EQ(text("showMoreToggle"), QStringLiteral("Show less"));
    // Closed again, its rows go once it has faded.
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("showMoreToggle")));
    EXPECT_TRUE(waitFor([&] { return !findItem(root.window, QStringLiteral("moreDevice_0")); }));
    EXPECT_EQ(text("showMoreToggle"), QStringLiteral("Show more"));
    // Opened again, it is made again with its rows.
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("showMoreToggle")));
    ASSERT_TRUE(waitFor([&] { return findItem(root.window, QStringLiteral("moreDevice_0")); }));
    EXPECT_EQ(text("moreDevice_0"), QStringLiteral("Studio *"));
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
