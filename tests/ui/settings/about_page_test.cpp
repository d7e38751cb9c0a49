/*
 * Tests the About page and its licences list: the icon chosen for a pixel ratio, the licence
 * texts, the page shown as a tab and as a pushed route, the version placeholder, and the layout of
 * the links and the list. The UI tests load a root window through the shared fixture and open
 * pages either through the home model's tab or by starting a route on the navigator. At the end
 * they pop back to the root while a guard collects QML warnings, which must stay empty.
 * RecordingLauncher takes the URL launcher's place, so link presses can be checked without opening
 * anything.
 */
#include "protocol/url_launcher.h"
#include "ui/settings/about_model.h"
#include "ui/settings/maker_links.h"

#include "ui/ui_fixture.h"

#include <QFile>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::clickItem;
using test::findItem;
using test::waitFor;

// Records what the page asked to open; no browser ever starts.
class RecordingLauncher final : public UrlLauncher
{
public:
    // Appends the URL and reports success at once, so tests can simply wait on the size of opened.
    QCoro::Task<bool> launch(QUrl url) override
    {
        opened << url;
        co_return true;
    }
    QList<QUrl> opened;
};

// The texts an item shows, in item order, with the buttons' names.
QStringList shownTexts(QQuickItem* item)
{
    QStringList texts;
    // An invisible item returns nothing and its children are not visited, so a hidden subtree
    // drops out whole; otherwise the walk is depth-first, with an item's own text before its
    // children's.
    if (!item->isVisible())
        return texts;
    const QString text = item->property("text").toString();
    if (!text.isEmpty())
        texts << text;
    for (QQuickItem* child : item->childItems())
        texts << shownTexts(child);
    return texts;
}

// The page's contentItem, so the texts compared below leave out the header that only the pushed
// page shows.
QQuickItem* contentOf(QQuickItem* page)
{
    return page->property("contentItem").value<QQuickItem*>();
}

TEST(AboutPage, TheIconMatchesTheDisplaysPixelRatio)
{
    // Ratios up to 1.0 pick 256, 1.5 and 2.0 pick 512, and 3.0 picks 1024; the loop then checks
    // that each of those files exists in the resources.
    EXPECT_EQ(appIconSource(1.0), QStringLiteral("qrc:/img/app_icon-256.png"));
    EXPECT_EQ(appIconSource(1.5), QStringLiteral("qrc:/img/app_icon-512.png"));
    EXPECT_EQ(appIconSource(2.0), QStringLiteral("qrc:/img/app_icon-512.png"));
    EXPECT_EQ(appIconSource(3.0), QStringLiteral("qrc:/img/app_icon-1024.png"));
    for (const int size : {256, 512, 1024})
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/img/app_icon-%1.png").arg(size)));
}

TEST(AboutPage, EveryIncludedComponentHasItsLicenceText)
{
    LicensesModel model;
    ASSERT_EQ(model.rowCount(), includedComponents().size());
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        const QString name = model.data(index, LicensesModel::NameRole).toString();
        // Each licence text must be longer than 500 characters; the component's name labels any
        // failure.
        EXPECT_GT(model.data(index, LicensesModel::TextRole).toString().size(), 500) << name.toStdString();
    }
}

TEST(AboutPage, TheTabAndThePushedPageShowTheSameButOnlyThePageGoesBack)
{
    test::UiObjects ui;
    test::QmlWarningGuard guard;
    RecordingLauncher launcher;
    auto root = test::loadRoot(ui, 900);
    ASSERT_TRUE(root.window);
    HomeModel& home = *root.home;
    // The factory is set before the tab is selected, so the About model gets version "1.0.0" and
    // the recording launcher.
    home.setAboutFactory([&] { return std::make_unique<AboutModel>(QStringLiteral("1.0.0"), launcher, ui.navigator); });
    home.selectTab(4);
    QQuickItem* tab = nullptr;
    // The assignment inside the lambda keeps the found item for the checks after the wait.
    ASSERT_TRUE(waitFor([&] { return (tab = findItem(root.window, QStringLiteral("aboutPage"))) && tab->isVisible(); }));
    const QStringList tabTexts = shownTexts(contentOf(tab));
    EXPECT_TRUE(tabTexts.contains(QStringLiteral("Version: 1.0.0"))) << tabTexts.join(u'|').toStdString();
    EXPECT_TRUE(tabTexts.contains(QString::fromLatin1(kMakerWebsiteLabel)));

    ASSERT_TRUE(clickItem(root.window, QStringLiteral("websiteButton")));
    EXPECT_TRUE(waitFor([&] { return launcher.opened.size() == 1; }));
    // Exactly one URL was opened, and it is the maker's website.
    EXPECT_EQ(launcher.opened.value(0), QUrl(QString::fromLatin1(kMakerWebsite)));

    // The menu button and its drawer entry are clicked in this narrower window to push the
    // standalone page.
    root.window->resize(600, 700);
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("menuButton")));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("drawer_about")));
    QQuickItem* pushed = nullptr;
    ASSERT_TRUE(waitFor([&] { return (pushed = findItem(root.window, QStringLiteral("aboutPageStandalone"))) && pushed->isVisible(); }));
    // Waiting until the navigator is no longer busy lets the push transition end before the texts
    // are compared.
    EXPECT_TRUE(waitFor([&] { return !findItem(root.window, QStringLiteral("navigator"))->property("busy").toBool(); }));
    // Below its top bar, the pushed page shows what the tab shows.
    EXPECT_EQ(shownTexts(contentOf(pushed)), tabTexts);
    auto* back = pushed->findChild<QQuickItem*>(QStringLiteral("backButton"));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isVisible());
    // The tab has no top bar, so no back button.
    EXPECT_TRUE(pushed->property("header").value<QQuickItem*>()->isVisible());
    EXPECT_FALSE(tab->property("header").value<QQuickItem*>()->isVisible());

    // Pressed as a screen reader does: the button may lie below the fold of a short window.
    auto* licenses = pushed->findChild<QQuickItem*>(QStringLiteral("licensesButton"));
    ASSERT_TRUE(licenses);
    // Emitting clicked directly presses the button even when it lies outside the visible area.
    QMetaObject::invokeMethod(licenses, "clicked");
    EXPECT_TRUE(waitFor([&] {
        // topRoute can be null while routes change, so it is checked before its name is read.
        QObject* top = ui.navigator.topRoute();
        return top && top->objectName() == QStringLiteral("licensesPage");
    }));
    EXPECT_TRUE(waitFor([&] { return !findItem(root.window, QStringLiteral("navigator"))->property("busy").toBool(); }));
    // Clicking the first licence row should show its text; the wait expects the first licence to
    // contain "LESSER".
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("license_0")));
    EXPECT_TRUE(waitFor([&] {
        QQuickItem* text = findItem(root.window, QStringLiteral("licenseText_0"));
        return text && text->isVisible() && text->property("text").toString().contains(QStringLiteral("LESSER"));
    }));
    ui.navigator.popToRoot();
    // Waiting for zero open routes leaves the navigator empty before the guard is read.
    EXPECT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

TEST(AboutPage, AVersionNotYetKnownShowsAProgressIndicator)
{
    test::UiObjects ui;
    RecordingLauncher launcher;
    // An empty version string is the state in which the version is not yet known.
    AboutModel model(QString(), launcher, ui.navigator);
    test::QmlWarningGuard guard;
    auto root = test::loadRoot(ui, 900);
    ASSERT_TRUE(root.window);
    // The route is started directly with the model and standalone set to true, without going
    // through the home page.
    auto page = test::startRoute(ui.navigator, Route::page(QStringLiteral("AboutPage")).styled(RouteStyle::none),
        {{QStringLiteral("model"), QVariant::fromValue(&model)}, {QStringLiteral("standalone"), true}});
    QObject* pushed = nullptr;
    ASSERT_TRUE(waitFor([&] { return (pushed = ui.navigator.topRoute()) != nullptr; }));
    auto* busy = pushed->findChild<QQuickItem*>(QStringLiteral("versionBusy"));
    auto* label = pushed->findChild<QQuickItem*>(QStringLiteral("versionLabel"));
    ASSERT_TRUE(busy && label);
    EXPECT_TRUE(busy->isVisible());
    EXPECT_FALSE(label->isVisible());
    // Setting the version should swap the progress indicator for the label.
    model.setVersion(QStringLiteral("1.0.0"));
    EXPECT_TRUE(waitFor([&] { return label->isVisible() && !busy->isVisible(); }));
    ui.navigator.popToRoot();
    // The route's task finishes only once the page has been popped.
    EXPECT_TRUE(waitFor([&] { return page->done; }));
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

// The three links stand in one row, centred under the text.
TEST(AboutPage, TheLinksStandInOneCentredRow)
{
    test::UiObjects ui;
    RecordingLauncher launcher;
    AboutModel model(QStringLiteral("1.0.0"), launcher, ui.navigator);
    test::QmlWarningGuard guard;
    auto root = test::loadRoot(ui, 900);
    ASSERT_TRUE(root.window);
    auto page = test::startRoute(ui.navigator, Route::page(QStringLiteral("AboutPage")).styled(RouteStyle::none),
        {{QStringLiteral("model"), QVariant::fromValue(&model)}, {QStringLiteral("standalone"), true}});
    QObject* pushed = nullptr;
    ASSERT_TRUE(waitFor([&] { return (pushed = ui.navigator.topRoute()) != nullptr; }));
    std::vector<QQuickItem*> buttons;
    for (const char* name : {"licensesButton", "termsButton", "privacyButton"}) {
        buttons.push_back(pushed->findChild<QQuickItem*>(QString::fromLatin1(name)));
        ASSERT_TRUE(buttons.back()) << name;
    }
    std::vector<QRectF> links;
    // Recomputes the three scene rectangles on each call and compares the first link's left gap
    // with the last link's right gap, within 1 px. For example, in a 900-wide window, a left edge
    // at 300 and a right edge at 600 both leave 300. The width check waits out the pass before
    // layout.
    const auto centred = [&] {
        links.clear();
        for (QQuickItem* link : buttons)
            links.push_back(link->mapRectToScene(QRectF(0, 0, link->width(), link->height())));
        return links[2].width() > 0 && qAbs(links[0].left() - (root.window->width() - links[2].right())) < 1;
    };
    // The failure message reads the rectangles from the lambda's last call.
    EXPECT_TRUE(waitFor(centred)) << links[0].left() << " from the left, " << root.window->width() - links[2].right()
                                  << " from the right";
    for (const QRectF& link : links)
        EXPECT_EQ(link.top(), links[0].top());
    EXPECT_LT(links[0].right(), links[1].left());
    EXPECT_LT(links[1].right(), links[2].left());
    ui.navigator.popToRoot();
    EXPECT_TRUE(waitFor([&] { return page->done; }));
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

// The licences list is the content column: at most 500 wide and centred, at least 16 from
// the sides of a narrow window.
TEST(AboutPage, TheLicencesListKeepsToTheContentColumn)
{
    test::UiObjects ui;
    struct Case
    {
        int window;
        qreal width;
    };
    // Wide windows cap the list at 500; a 400-wide window leaves 400 − 2×16 = 368.
    for (const Case c : {Case{1000, 500}, Case{600, 500}, Case{400, 368}}) {
        SCOPED_TRACE(c.window);
        test::QmlWarningGuard guard;
        auto root = test::loadRoot(ui, c.window);
        ASSERT_TRUE(root.window);
        LicensesModel model;
        auto page = test::startRoute(ui.navigator, Route::page(QStringLiteral("LicensesPage")).styled(RouteStyle::none),
            {{QStringLiteral("model"), QVariant::fromValue(&model)}});
        QQuickItem* list = nullptr;
        ASSERT_TRUE(waitFor([&] { return (list = findItem(root.window, QStringLiteral("licensesList"))) != nullptr; }));
        EXPECT_TRUE(waitFor([&] { return qAbs(list->width() - c.width) < 1; })) << list->width();
        const QRectF box = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        // Equal gaps on both sides, within 1 px, mean the list is centred.
        EXPECT_NEAR(box.left(), root.window->width() - box.right(), 1);
        ui.navigator.popToRoot();
        EXPECT_TRUE(waitFor([&] { return page->done; }));
        EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
} // namespace couchwave
