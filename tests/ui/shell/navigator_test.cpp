/*
 * Tests the Navigator's routes: typed results, closing by handle, closing a route below the top,
 * per-route exit transitions, and replace and popToRoot answering nothing. start opens a route and
 * hands its result task to settle, which writes the result into a shared Pending that the test
 * polls with waitFor. The fixture writes a small QML page whose objectName is taken from its
 * model, so each pushed page can be found by the name given to its model. TearDown pops every
 * route and requires that no QML warning appeared.
 */
#include "ui/ui_fixture.h"

#include "support/run_task.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::clickItem;
using test::findItem;
using test::waitFor;

// A page that shows a view model, written where the navigator can load it by its URL.
QString modelPageType(const QTemporaryDir& dir)
{
    // The page lives in the test's temporary directory, so it is removed along with it.
    const QString path = dir.filePath(QStringLiteral("ModelPage.qml"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("import QtQuick\nimport QtQuick.Controls\nPage {\n    required property QtObject model\n"
               "    objectName: model.objectName\n}\n");
    // The file URL string is what Route::page takes as the page type.
    return QUrl::fromLocalFile(path).toString();
}

// The state of one awaited route: done turns true only after the route has finished, and result
// stays empty when the route answered nothing or gave a value of another type.
template<typename T>
struct Pending
{
    bool done = false;
    std::optional<T> result;
    QCoro::Task<void> task;
};

// Holds the pending result weakly: it holds this coroutine's task, and a strong reference
// back would keep both alive for ever.
template<typename T>
QCoro::Task<void> settle(QCoro::Task<std::optional<T>> route, std::weak_ptr<Pending<T>> pending)
{
    // Suspends until the route closes, by any path.
    std::optional<T> result = co_await route;
    // If the test has already dropped its Pending, the result is simply discarded.
    if (const auto p = pending.lock()) {
        p->result = std::move(result);
        p->done = true;
    }
}

template<typename T>
std::pair<RouteHandle, std::shared_ptr<Pending<T>>> start(Navigator& navigator, Route route)
{
    // open<T> gives both a handle for closing the route and a task for its result.
    auto opened = navigator.open<T>(std::move(route));
    auto pending = std::make_shared<Pending<T>>();
    // The settle task is stored in the Pending itself, so it is kept alive for as long as the test
    // holds the shared pointer.
    pending->task = settle<T>(std::move(opened.result), pending);
    return {opened.handle, pending};
}

// The object name becomes the page's objectName through the QML page, which is how the tests find
// it.
std::unique_ptr<QObject> namedModel(const char* name)
{
    auto model = std::make_unique<QObject>();
    model->setObjectName(QString::fromLatin1(name));
    return model;
}

class NavigatorRoutes : public ::testing::Test
{
protected:
    test::UiObjects ui;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        pageType = modelPageType(dir);
        // Width 800 loads the wide layout.
        root = test::loadRoot(ui, 800);
        ASSERT_TRUE(root.window);
    }
    void TearDown() override
    {
        // Closes whatever a test left open before the warning check, so closing transitions are
        // covered by it too.
        ui.navigator.popToRoot();
        EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
    }
    Route page(const char* name, RouteStyle style = RouteStyle::standard)
    {
        // The model is moved into the route, which owns it from then on.
        return Route::page(pageType).withModel(namedModel(name)).styled(style);
    }
    // A closed dialog leaves by its exit transition; the next one is found only after.
    bool gone(const char* name)
    {
        return waitFor([&] { return !findItem(root.window, QString::fromLatin1(name)); });
    }
    // A dialog answers once it has opened: a click during its entry does nothing.
    bool opened()
    {
        return waitFor([&] {
            QObject* top = ui.navigator.topRoute();
            return top && top->property("opened").toBool();
        });
    }
    // Found is not enough: a page hidden under another still exists but is not visible.
    bool shown(const char* name)
    {
        QQuickItem* item = findItem(root.window, QString::fromLatin1(name));
        return item && item->isVisible();
    }

    test::QmlWarningGuard guard;
    QTemporaryDir dir;
    QString pageType;
    test::LoadedRoot root;
};

TEST_F(NavigatorRoutes, ResultsArriveTypedAndAnotherTypeAnswersNothing)
{
    // ConfirmDialog answers true when OK is pressed.
    auto [confirm, answer] = start<bool>(ui.navigator, Route::dialog(QStringLiteral("ConfirmDialog")));
    ASSERT_TRUE(opened());
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("okButton")));
    ASSERT_TRUE(waitFor([&] { return answer->done; }));
    EXPECT_EQ(answer->result, std::optional<bool>(true));
    ASSERT_TRUE(gone("okButton"));

    auto [input, text] = start<QString>(ui.navigator,
        Route::dialog(QStringLiteral("TextInputDialog")).with(QStringLiteral("initialText"), QStringLiteral(" Den ")));
    ASSERT_TRUE(opened());
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("okButton")));
    ASSERT_TRUE(waitFor([&] { return text->done; }));
    EXPECT_EQ(text->result, std::optional<QString>(QStringLiteral("Den")));
    ASSERT_TRUE(gone("okButton"));

    // A dialog that answers a bool is no answer to a caller that waits for a number.
    auto [wrong, number] = start<int>(ui.navigator, Route::dialog(QStringLiteral("ConfirmDialog")));
    ASSERT_TRUE(opened());
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("okButton")));
    ASSERT_TRUE(waitFor([&] { return number->done; }));
    // A bool answer does not match the int caller, so the route finishes with no value.
    EXPECT_FALSE(number->result);
}

TEST_F(NavigatorRoutes, TheOpenerClosesItsRouteByItsHandleWithOrWithoutAResult)
{
    auto [handle, answer] = start<int>(ui.navigator, page("first"));
    ASSERT_TRUE(waitFor([&] { return shown("first"); }));
    // A QPointer clears itself when the model is destroyed, which the wait below relies on.
    QPointer<QObject> model = handle.item()->property("model").value<QObject*>();
    ASSERT_TRUE(model);
    // The opener closes the page itself, giving 7 as its result.
    handle.close(7);
    ASSERT_TRUE(waitFor([&] { return answer->done; }));
    EXPECT_EQ(answer->result, std::optional<int>(7));
    EXPECT_FALSE(handle.isOpen());
    // The route owned its view model: both go once the page has left.
    EXPECT_TRUE(waitFor([&] { return !model; }));
    handle.close(); // closed already: nothing happens

    auto [sheet, none] = start<bool>(ui.navigator, Route::sheet(QStringLiteral("MessagePanel")));
    ASSERT_TRUE(waitFor([&] { return sheet.item() && sheet.item()->property("opened").toBool(); }));
    // Closing without a value answers nothing.
    sheet.close();
    ASSERT_TRUE(waitFor([&] { return none->done; }));
    EXPECT_FALSE(none->result);
    // After both closes no route is left open.
    EXPECT_EQ(ui.navigator.openRoutes(), 0);
}

TEST_F(NavigatorRoutes, ARouteBelowTheTopClosesWhileTheTopStays)
{
    auto [lower, lowerAnswer] = start<bool>(ui.navigator, page("lower"));
    auto [upper, upperAnswer] = start<bool>(ui.navigator, page("upper"));
    // The lower page stays in the stack but is hidden under the upper one.
    ASSERT_TRUE(waitFor([&] { return shown("upper") && !shown("lower"); }));
    QPointer<QObject> lowerItem = lower.item();

    // Closing a route that is not on top answers it without touching the top.
    lower.close();
    ASSERT_TRUE(waitFor([&] { return lowerAnswer->done; }));
    EXPECT_FALSE(upperAnswer->done);
    EXPECT_TRUE(waitFor([&] { return !lowerItem; }));
    EXPECT_TRUE(shown("upper"));
    EXPECT_EQ(ui.navigator.topRoute(), upper.item());

    // Closing the top now shows the home page again, with the keyboard focus in it.
    upper.close();
    EXPECT_TRUE(waitFor([&] { return !findItem(root.window, QStringLiteral("upper")) && shown("homePage"); }));
    QQuickItem* home = findItem(root.window, QStringLiteral("homePage"));
    // After the last route closes, the focus must come back to the home page.
    EXPECT_TRUE(waitFor([&] { return home->hasActiveFocus(); }));
}

// Each route leaves by its own style, not by the style of the route pushed last.
TEST_F(NavigatorRoutes, EachRouteLeavesByItsOwnTransition)
{
    auto [fading, fadingAnswer] = start<bool>(ui.navigator, page("fading", RouteStyle::fade));
    auto [instant, instantAnswer] = start<bool>(ui.navigator, page("instant", RouteStyle::none));
    ASSERT_TRUE(waitFor([&] { return shown("instant") && !shown("fading"); }));
    QPointer<QObject> instantItem = instant.item();
    QPointer<QObject> fadingItem = fading.item();

    instant.close();
    // After 30 ms the route without a transition is already gone and the page below shows.
    QTest::qWait(30);
    EXPECT_FALSE(instantItem);
    EXPECT_TRUE(shown("fading"));

    fading.close();
    // 30 ms into the fade the page still exists, with its opacity below 1.
    QTest::qWait(30);
    ASSERT_TRUE(fadingItem);
    EXPECT_LT(fadingItem->property("opacity").toReal(), 1.0);
    EXPECT_TRUE(waitFor([&] { return !fadingItem; }));
}

TEST_F(NavigatorRoutes, ReplaceAndPopToRootAnswerNothingToTheRoutesTheyClose)
{
    auto [first, firstAnswer] = start<bool>(ui.navigator, page("first"));
    // replace closes the first route with no answer and gives the result task of the new one,
    // which is awaited only later.
    auto replaced = ui.navigator.replace<bool>(first, page("second"));
    ASSERT_TRUE(waitFor([&] { return firstAnswer->done; }));
    EXPECT_FALSE(firstAnswer->result);
    ASSERT_TRUE(waitFor([&] { return shown("second") && !findItem(root.window, QStringLiteral("first")); }));

    auto [third, thirdAnswer] = start<bool>(ui.navigator, page("third"));
    auto [sheet, sheetAnswer] = start<bool>(ui.navigator, Route::sheet(QStringLiteral("MessagePanel")));
    auto secondAnswer = std::make_shared<Pending<bool>>();
    // The replacing route's result is settled only now, after two more routes were opened above
    // it.
    secondAnswer->task = settle<bool>(std::move(replaced.result), secondAnswer);
    // Three routes are open: the replacement, the third page and the sheet.
    EXPECT_EQ(ui.navigator.openRoutes(), 3);

    // popToRoot drops the count to 0 at once; the answers arrive later, and all are empty.
    ui.navigator.popToRoot();
    EXPECT_EQ(ui.navigator.openRoutes(), 0);
    ASSERT_TRUE(waitFor([&] { return secondAnswer->done && thirdAnswer->done && sheetAnswer->done; }));
    EXPECT_FALSE(secondAnswer->result || thirdAnswer->result || sheetAnswer->result);
    EXPECT_EQ(ui.navigator.openRoutes(), 0);
    EXPECT_TRUE(waitFor([&] {
        return shown("homePage") && !findItem(root.window, QStringLiteral("second"))
            && !findItem(root.window, QStringLiteral("third"));
    }));
}

} // namespace
} // namespace couchwave
