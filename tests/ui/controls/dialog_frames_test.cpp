/*
 * Opens dialog and sheet routes through the navigator of a loaded root window, then checks what
 * each one answers and how it is drawn. Each startRoute returns a pending object whose done flag
 * and result the test waits on; an empty result means the route answered nothing. Every test first
 * waits until the top route reports opened, and only then clicks, types or measures. The checks
 * cover the buttons, Escape and backdrop taps, text input rules, plain-text labels, the dim in
 * both themes, and a tall dialog that must make room for a bottom notice.
 */
#include "ui/ui_fixture.h"

#include "ui/controls/theme.h"

#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::clickItem;
using test::findItem;
using test::waitFor;

// The title and message of the confirm-style tests; the notice test lengthens the message to make
// the dialog tall.
QVariantMap confirmProperties()
{
    return {{QStringLiteral("title"), QStringLiteral("Delete?")},
        {QStringLiteral("message"), QStringLiteral("This action cannot be undone.")}};
}

class DialogFrames : public test::RootWindowTest
{
protected:
    // True once the top route exists and reports opened; clicks or keys sent earlier could miss
    // the dialog.
    bool opened()
    {
        return waitFor([&] {
            QObject* top = ui.navigator.topRoute();
            return top && top->property("opened").toBool();
        });
    }

};

TEST_F(DialogFrames, ConfirmDialogAnswersTrueFalseOrNothingOnEscape)
{
    auto ok = test::startRoute(ui.navigator, Route::dialog(QStringLiteral("ConfirmDialog")), confirmProperties());
    ASSERT_TRUE(opened());
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("okButton")));
    ASSERT_TRUE(waitFor([&] { return ok->done; }));
    // The result must hold a value before it is read.
    ASSERT_TRUE(ok->result);
    EXPECT_EQ(*ok->result, QVariant(true));

    auto cancel = test::startRoute(ui.navigator, Route::dialog(QStringLiteral("ConfirmDialog")), confirmProperties());
    ASSERT_TRUE(opened());
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("cancelButton")));
    ASSERT_TRUE(waitFor([&] { return cancel->done; }));
    ASSERT_TRUE(cancel->result);
    EXPECT_EQ(*cancel->result, QVariant(false));

    auto escape = test::startRoute(ui.navigator, Route::dialog(QStringLiteral("ConfirmDialog")), confirmProperties());
    ASSERT_TRUE(opened());
    QTest::keyClick(root.window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return escape->done; }));
    // Escape closes the dialog with no answer at all, unlike the cancel button, which answers
    // false.
    EXPECT_FALSE(escape->result);
}

// In a short window a bottom notice would stand over a tall dialog's buttons: the dialog
// keeps them above it, and gets its room back when the notice goes.
TEST(DialogUnderANotice, KeepsItsButtonsAboveTheNotice)
{
    test::UiObjects ui;
    test::QmlWarningGuard guard;
    // A small window, 480 by 600, leaves the tall dialog little room.
    auto root = test::loadRoot(ui, 480, 600);
    ASSERT_TRUE(root.window);
    QVariantMap texts = confirmProperties();
    // Repeating the message 30 times makes the dialog tall enough to meet the notice; the
    // ASSERT_GT below checks that it does.
    texts.insert(QStringLiteral("message"), QStringLiteral("This action cannot be undone. ").repeated(30));
    auto confirm = test::startRoute(ui.navigator, Route::dialog(QStringLiteral("ConfirmDialog")), texts);
    QQuickItem* ok = nullptr;
    ASSERT_TRUE(waitFor([&] {
        QObject* top = ui.navigator.topRoute();
        // The assignment inside the condition keeps the ok button found on the pass that succeeds.
        return top && top->property("opened").toBool() && (ok = findItem(root.window, QStringLiteral("okButton")));
    }));
    // Maps an item's own rectangle into window coordinates, so the button and the notice can be
    // compared although they have different parents.
    const auto sceneRect = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    const qreal okBottomAlone = sceneRect(ok).bottom();
    ui.notices.show(QStringLiteral("Mute command received from Den"));
    QQuickItem* notice = nullptr;
    ASSERT_TRUE(waitFor([&] {
        notice = findItem(root.window, QStringLiteral("snackbarCard"));
        // The notice counts as settled once it is shown with a height and its bottom sits 40
        // pixels above the window's bottom, within one pixel.
        return notice && notice->isVisible() && notice->height() > 0
            && qAbs(sceneRect(notice).bottom() - (root.window->height() - 40)) < 1;
    }));
    // Checks the test's own premise: without an overlap at the start, the next check would pass
    // even if the dialog never moved.
    ASSERT_GT(okBottomAlone, sceneRect(notice).top()) << "the dialog is not tall enough to meet the notice";
    EXPECT_TRUE(waitFor([&] { return sceneRect(ok).bottom() < sceneRect(notice).top(); }, 2000))
        << "the notice at " << sceneRect(notice).top() << " covers the button down to " << sceneRect(ok).bottom();
    ui.notices.dismiss(ui.notices.currentId());
    // After the notice is dismissed, the button must return to within one pixel of where it stood
    // alone.
    EXPECT_TRUE(waitFor([&] { return qAbs(sceneRect(ok).bottom() - okBottomAlone) < 1; }, 2000));
    // popToRoot closes the dialog so that no route stays open; this test has no fixture, so it
    // checks for warnings itself.
    ui.navigator.popToRoot();
    ASSERT_TRUE(waitFor([&] { return confirm->done; }));
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

TEST_F(DialogFrames, MessagePanelAnswersTrueAndABackdropTapAnswersNothing)
{
    const QVariantMap panel{{QStringLiteral("title"), QStringLiteral("Server Failure")},
        {QStringLiteral("message"), QStringLiteral("Other devices cannot connect.")},
        {QStringLiteral("buttonLabel"), QStringLiteral("Restart Server")}, {QStringLiteral("alert"), true}};
    auto pressed = test::startRoute(ui.navigator, Route::sheet(QStringLiteral("MessagePanel")), panel);
    ASSERT_TRUE(opened());
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("messageButton")));
    ASSERT_TRUE(waitFor([&] { return pressed->done; }));
    ASSERT_TRUE(pressed->result);
    EXPECT_EQ(*pressed->result, QVariant(true));

    auto tapped = test::startRoute(ui.navigator, Route::sheet(QStringLiteral("MessagePanel")), panel);
    ASSERT_TRUE(opened());
    // The first sheet's dim has faded out: the tap lands on the new one's.
    ASSERT_TRUE(waitFor([&] { return test::popupsSettled(root.window); }));
    // A click at (20, 20) lands on the backdrop rather than the panel and closes the sheet with no
    // answer.
    QTest::mouseClick(root.window, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(waitFor([&] { return tapped->done; }));
    EXPECT_FALSE(tapped->result);
}

TEST_F(DialogFrames, PopupPanelWithoutTitleOrMessageShowsTheChildAlone)
{
    auto sheet = test::startRoute(ui.navigator, Route::sheet(QStringLiteral("PopupPanel")));
    ASSERT_TRUE(opened());
    QQuickItem* header = findItem(root.window, QStringLiteral("popupHeader"));
    ASSERT_TRUE(header);
    // With no title or message passed, the header exists but is hidden.
    EXPECT_FALSE(header->isVisible());
    QTest::keyClick(root.window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return sheet->done; }));
    EXPECT_FALSE(sheet->result);
}

TEST_F(DialogFrames, TextInputDialogAnswersTheTrimmedText)
{
    auto typed = test::startRoute(ui.navigator, Route::dialog(QStringLiteral("TextInputDialog")),
        {{QStringLiteral("title"), QStringLiteral("Device name")}, {QStringLiteral("initialText"), QStringLiteral("  Den  ")}});
    ASSERT_TRUE(opened());
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("okButton")));
    ASSERT_TRUE(waitFor([&] { return typed->done; }));
    ASSERT_TRUE(typed->result);
    EXPECT_EQ(typed->result->toString(), QStringLiteral("Den"));

    auto digits = test::startRoute(ui.navigator, Route::dialog(QStringLiteral("TextInputDialog")),
        {{QStringLiteral("title"), QStringLiteral("Items")}, {QStringLiteral("digitsOnly"), true}});
    ASSERT_TRUE(opened());
    QQuickItem* field = findItem(root.window, QStringLiteral("textField"));
    ASSERT_TRUE(field);
    // The keys go to the field once the opened dialog has given it the focus.
    ASSERT_TRUE(waitFor([&] { return field->hasActiveFocus(); }));
    // The digits-only field drops the letters, so typing 1, a, 2, b leaves "12", which Return
    // confirms.
    for (const char key : {'1', 'a', '2', 'b'})
        QTest::keyClick(root.window, key);
    QTest::keyClick(root.window, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return digits->done; }));
    ASSERT_TRUE(digits->result);
    EXPECT_EQ(digits->result->toString(), QStringLiteral("12"));

    auto cancelled = test::startRoute(ui.navigator, Route::dialog(QStringLiteral("TextInputDialog")),
        {{QStringLiteral("title"), QStringLiteral("URL")}});
    ASSERT_TRUE(opened());
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("cancelButton")));
    ASSERT_TRUE(waitFor([&] { return cancelled->done; }));
    EXPECT_FALSE(cancelled->result);
}

// A long multi-line entry scrolls inside its ten lines; the dialog does not grow past them.
TEST_F(DialogFrames, ALongMultiLineEntryScrollsInsideTenLines)
{
    // Thirty lines of "mkv", well over the ten lines that the area shows.
    const QString text = QStringList(30, QStringLiteral("mkv")).join(QLatin1Char('\n'));
    auto typed = test::startRoute(ui.navigator, Route::dialog(QStringLiteral("TextInputDialog")),
        {{QStringLiteral("title"), QStringLiteral("File extensions")}, {QStringLiteral("initialText"), text},
            {QStringLiteral("multiline"), true}});
    ASSERT_TRUE(opened());
    QQuickItem* area = findItem(root.window, QStringLiteral("textArea"));
    QQuickItem* scroller = findItem(root.window, QStringLiteral("textAreaScroller"));
    ASSERT_TRUE(area && scroller);
    // The text is taller than the scroller, so it scrolls. The scroller's parent matches the
    // scroller's height within one pixel, so the dialog did not grow past it.
    EXPECT_GT(area->implicitHeight(), scroller->height());
    EXPECT_NEAR(scroller->parentItem()->height(), scroller->height(), 1);
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("cancelButton")));
    ASSERT_TRUE(waitFor([&] { return typed->done; }));
}

// Titles and messages may carry another device's name or file names: never markup.
TEST_F(DialogFrames, TitlesAndMessagesShowTheirTextAsPlainText)
{
    const QString marked = QStringLiteral("<b>Bob's</b> <a href=\"x\">Mac</a>");
    const QVariantMap texts{{QStringLiteral("title"), marked}, {QStringLiteral("message"), marked},
        {QStringLiteral("buttonLabel"), QStringLiteral("OK")}};
    const auto plain = [&](const char* name) {
        QQuickItem* item = findItem(root.window, QString::fromLatin1(name));
        // Passes only if the label uses PlainText format and shows the marked-up text unchanged,
        // so the bold and link tags appear as characters.
        return item && item->property("textFormat").toInt() == Qt::PlainText && item->property("text").toString() == marked;
    };

    auto confirm = test::startRoute(ui.navigator, Route::dialog(QStringLiteral("ConfirmDialog")), texts);
    ASSERT_TRUE(opened());
    EXPECT_TRUE(plain("dialogTitle"));
    EXPECT_TRUE(plain("confirmMessage"));
    QTest::keyClick(root.window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return confirm->done; }));

    auto sheet = test::startRoute(ui.navigator, Route::sheet(QStringLiteral("MessagePanel")), texts);
    ASSERT_TRUE(opened());
    EXPECT_TRUE(plain("popupTitle"));
    EXPECT_TRUE(plain("popupMessage"));
    QTest::keyClick(root.window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return sheet->done; }));
}

// What a modal dialog or sheet lays over the page darkens it, in the dark theme as in the
// light one.
TEST_F(DialogFrames, TheDimBehindADialogOrASheetDarkensThePageInBothThemes)
{
    const QPoint beside(20, 20);
    // Grabs the whole window on each call and reads the lightness of the single pixel at beside.
    const auto lightnessAt = [&] { return root.window->grabWindow().pixelColor(beside).lightnessF(); };
    // Each entry builds a fresh route, so every theme opens a new dialog and a new sheet.
    const std::vector<std::pair<const char*, Route (*)()>> routes{
        {"dialog", [] { return Route::dialog(QStringLiteral("ConfirmDialog")); }},
        {"sheet", [] { return Route::sheet(QStringLiteral("MessagePanel")); }},
    };
    for (const char* theme : {"light", "dark"}) {
        ui.theme.setThemeMode(QString::fromLatin1(theme));
        for (const auto& [kind, route] : routes) {
            SCOPED_TRACE(std::string(theme) + " " + kind);
            // The previous route must be fully closed before the page is measured again.
            ASSERT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
            // The page is measured once the last dim has faded out and the new theme is drawn.
            ASSERT_TRUE(test::waitUntilStill(root.window));
            const qreal page = lightnessAt();
            auto shown = test::startRoute(ui.navigator, route(), confirmProperties());
            ASSERT_TRUE(opened());
            // Under the dim the pixel must fall below 70 % of the page's lightness; a page at 0.95
            // must drop under 0.665.
            EXPECT_TRUE(waitFor([&] { return lightnessAt() < 0.7 * page; }, 2000))
                << "the page's lightness " << page << " is " << lightnessAt() << " under the dim";
            QTest::keyClick(root.window, Qt::Key_Escape);
            ASSERT_TRUE(waitFor([&] { return shown->done; }));
        }
    }
    // Ends in the light theme, where the loop began.
    ui.theme.setThemeMode(QStringLiteral("light"));
}

} // namespace
} // namespace couchwave
