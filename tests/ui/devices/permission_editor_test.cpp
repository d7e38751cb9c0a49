/*
 * Tests the permission editor's model on its own and its dialog in a window. In the table test,
 * each case builds a model from the same paired record and runs its steps; if no answer has come
 * by then, it confirms with empty text. The answer must equal the record with only the case's own
 * changes made. The dialog fixture opens the editor as a dialog route and waits until it has
 * opened. The model's callback keeps the edited record in answer, so a test can tell "nothing
 * answered" from an answer.
 */
#include "ui/ui_fixture.h"

#include "core/device_records.h"
#include "ui/devices/permission_editor_model.h"

#include "support/qt_printers.h"

#include <QQmlContext>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace couchwave {
namespace {

using test::clickItem;
using test::findItem;
using test::waitFor;

// Every field is set, and the edited alias "Office" differs from the alias "Desk". A field the
// editor drops or resets would therefore show in the whole-record comparison.
FavoriteDevice pairedDesk()
{
    FavoriteDevice record;
    record.id = QStringLiteral("id-1");
    record.fingerprint = QStringLiteral("ab12");
    record.ip = QStringLiteral("10.0.0.7");
    record.port = 53317;
    record.alias = QStringLiteral("Desk");
    record.deviceType = DeviceType::windows;
    record.pairId = QStringLiteral("pair-9");
    // Mixed grants, so a grant that is reset, swapped or copied into allow shows as a difference.
    record.remoteAllow = Grants{true, false, true, false, true};
    record.editedAlias = QStringLiteral("Office");
    return record;
}

TEST(PermissionEditor, TheAnswerCarriesTheEditsAndKeepsEverythingElseOfTheRecord)
{
    using Steps = std::function<void(PermissionEditorModel&)>;
    struct Case
    {
        const char* name;
        bool desktop;
        Steps steps;
        // What differs from the record in the answer.
        std::function<void(FavoriteDevice&)> expected;
    };
    // Each case lists only what differs from pairedDesk in the answer; an empty expected means the
    // record comes back unchanged.
    const std::vector<Case> cases{
        {"OK alone answers the record", true, [](PermissionEditorModel&) {}, [](FavoriteDevice&) {}},
        {"an emptied name and Done give the alias back", true,
            [](PermissionEditorModel& m) {
                m.startEditing();
                EXPECT_EQ(m.commitName(QString()), QStringLiteral("Desk"));
                EXPECT_FALSE(m.hasEditedAlias());
                EXPECT_EQ(m.name(), QStringLiteral("Desk"));
            },
            [](FavoriteDevice& r) { r.editedAlias.reset(); }},
        {"a name of spaces counts as empty", true,
            [](PermissionEditorModel& m) {
                m.startEditing();
                m.commitName(QStringLiteral("   "));
            },
            [](FavoriteDevice& r) { r.editedAlias.reset(); }},
        {"spaces around a name are kept as typed", true,
            [](PermissionEditorModel& m) {
                m.startEditing();
                EXPECT_EQ(m.commitName(QStringLiteral("  Den  ")), QStringLiteral("  Den  "));
                EXPECT_TRUE(m.hasEditedAlias());
            },
            [](FavoriteDevice& r) { r.editedAlias = QStringLiteral("  Den  "); }},
        {"OK while the field is open takes the typed text", true,
            [](PermissionEditorModel& m) {
                m.startEditing();
                m.confirm(QStringLiteral("Lounge"));
            },
            [](FavoriteDevice& r) { r.editedAlias = QStringLiteral("Lounge"); }},
        {"the field's text counts only while it is open", true,
            [](PermissionEditorModel& m) { m.confirm(QStringLiteral("Lounge")); }, [](FavoriteDevice&) {}},
        {"grants and hiding are the editor's", true,
            [](PermissionEditorModel& m) {
                m.setProperty("allowVolume", false);
                m.setProperty("allowOpenFile", false);
                m.setProperty("hideDevice", true);
            },
            [](FavoriteDevice& r) {
                r.allow.volume = false;
                r.allow.openFile = false;
                r.hideDevice = true;
            }},
        {"where this device runs no commands the grants stay the record's", false,
            [](PermissionEditorModel& m) {
                m.setProperty("allowPlayback", false);
                m.setProperty("hideDevice", true);
            },
            [](FavoriteDevice& r) { r.hideDevice = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FavoriteDevice record = pairedDesk();
        std::optional<FavoriteDevice> answer;
        PermissionEditorModel model(record, c.desktop, QStringLiteral("Android"),
            [&](const FavoriteDevice& edited) { answer = edited; });
        // The shown name is the edited alias, not the alias, before any step runs.
        EXPECT_EQ(model.name(), QStringLiteral("Office"));
        c.steps(model);
        // Cases whose steps already confirmed are not confirmed twice; all others confirm here
        // with empty text.
        if (!answer)
            model.confirm(QString());
        FavoriteDevice expected = record;
        c.expected(expected);
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, expected);
    }
}

class PermissionEditorDialog : public test::RootWindowTest
{
protected:
    // Same system name and desktop flag as the pairing page passes, so grants are editable.
    std::shared_ptr<test::PendingRoute> open(const FavoriteDevice& record = pairedDesk())
    {
        auto model = std::make_unique<PermissionEditorModel>(record, true, QStringLiteral("Linux"),
            [this](const FavoriteDevice& edited) { answer = edited; });
        auto route = test::startRoute(ui.navigator,
            Route::dialog(QStringLiteral("PermissionEditorDialog")).withModel(std::move(model)));
        // Clicks only reach the controls once the dialog has opened, so each test starts from
        // here.
        EXPECT_TRUE(waitFor([&] {
            QObject* top = ui.navigator.topRoute();
            return top && top->property("opened").toBool();
        }));
        return route;
    }

    std::optional<FavoriteDevice> answer;
};

TEST_F(PermissionEditorDialog, CancelAnswersNothingAndOkTheEditedRecord)
{
    auto cancelled = open();
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("grant_allowVolume")));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("cancelButton")));
    ASSERT_TRUE(waitFor([&] { return cancelled->done; }));
    // Cancel leaves the route without a result and never calls the callback, though a grant was
    // toggled first.
    EXPECT_FALSE(cancelled->result);
    EXPECT_FALSE(answer);

    auto confirmed = open();
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("grant_allowVolume")));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("editNameButton")));
    QQuickItem* field = findItem(root.window, QStringLiteral("nameField"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Office"));
    // The leading space is kept as typed; the expected record below carries " Den" unchanged.
    field->setProperty("text", QStringLiteral(" Den"));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("okButton")));
    ASSERT_TRUE(waitFor([&] { return confirmed->done; }));
    ASSERT_TRUE(confirmed->result);
    // OK finishes the route with true, besides answering the edited record.
    EXPECT_EQ(*confirmed->result, QVariant(true));
    FavoriteDevice expected = pairedDesk();
    expected.allow.volume = false;
    expected.editedAlias = QStringLiteral(" Den");
    EXPECT_EQ(answer, expected);
}

// The dialog opens with the focus on its first control, not on itself one Tab before it, and
// the next Tab goes on to the first grant.
TEST_F(PermissionEditorDialog, ItOpensWithTheFocusOnItsFirstControl)
{
    auto editor = open();
    QQuickItem* edit = findItem(root.window, QStringLiteral("editNameButton"));
    ASSERT_TRUE(edit);
    EXPECT_TRUE(waitFor([&] { return edit->hasActiveFocus(); }))
        << "the focus is on " << (root.window->activeFocusItem() ? root.window->activeFocusItem()->metaObject()->className() : "nothing");
    QTest::keyClick(root.window, Qt::Key_Tab);
    // The first grant after the name button is allowPlayback; the Tab order follows the grants as
    // laid out.
    EXPECT_TRUE(waitFor([&] { return findItem(root.window, QStringLiteral("grant_allowPlayback"))->hasActiveFocus(); }));
    QTest::keyClick(root.window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return editor->done; }));
}

TEST_F(PermissionEditorDialog, TheFrameGlidesToItsNewHeightWhenTheNameOpensForEditing)
{
    FavoriteDevice record = pairedDesk();
    // Over two lines as a title, on one line in the field.
    record.editedAlias = QStringLiteral("The television in the living room, by the window on the left");
    auto route = open(record);
    QObject* dialog = ui.navigator.topRoute();
    ASSERT_TRUE(dialog);
    // The animation is found by its id in the dialog's QML context, since it has no objectName to
    // search for.
    QObject* animation = qmlContext(dialog)->objectForName(QStringLiteral("sizeAnimation"));
    ASSERT_TRUE(animation);
    // A Behavior's animation reports no start, only its running.
    QSignalSpy running(animation, SIGNAL(runningChanged(bool)));
    // Height while the name still shows as a title, to tell later that the frame really changed
    // size.
    const qreal titleHeight = dialog->property("height").toReal();

    ASSERT_TRUE(clickItem(root.window, QStringLiteral("editNameButton")));
    // It ran (on and off again) and ended at the frame's new height.
    ASSERT_TRUE(waitFor([&] { return running.size() >= 2 && !running.last().at(0).toBool(); }));
    EXPECT_TRUE(running.first().at(0).toBool());
    // Once stopped, the frame sits exactly at its implicit height, and that height differs from
    // the title layout's.
    EXPECT_EQ(dialog->property("height").toReal(), dialog->property("implicitHeight").toReal());
    EXPECT_NE(dialog->property("height").toReal(), titleHeight);

    ASSERT_TRUE(clickItem(root.window, QStringLiteral("cancelButton")));
    ASSERT_TRUE(waitFor([&] { return route->done; }));
}

} // namespace
} // namespace couchwave
