/*
 * Builds a ReorderableItemList from inline QML, with an owner item holding a string list. The test
 * drives the list's moveRow through the meta-object and reads the rows back through the list's
 * "rows" model. It checks that a move shows at once and is reported through `reordered` with the
 * adjusted target. Passing the owner's unchanged array again keeps the local order, while a
 * different array replaces the rows. QmlWarningGuard collects QML warnings, and the test ends by
 * requiring that there are none.
 */
#include "ui/ui_fixture.h"

#include "i18n/qml_translations.h"
#include "ui/devices/reorderable_list_model.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <memory>

namespace couchwave {
namespace {

TEST(ReorderableItemList, AMoveShowsTheNewOrderAtOnceAndReportsTheAdjustedIndex)
{
    test::QmlWarningGuard guard;
    test::UiObjects ui;
    QQmlEngine engine;
    // Adds the resource import path so that the Couchwave.Ui import in the inline QML can resolve.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    ui.giveTo(engine);
    QQmlComponent component(&engine);
    // The owner binds its devices to the list and gathers every reordered pair into `reports`;
    // passSame and passNew reassign items from the owner, the same array or a new one.
    component.setData(R"(
        import QtQuick
        import Couchwave.Ui
        Item {
            id: owner
            width: 300; height: 300
            property var devices: ["first", "second", "third"]
            property var reports: []
            property alias list: list
            function passSame() { list.items = owner.devices; }
            function passNew() { list.items = ["x", "y"]; }
            ReorderableItemList {
                id: list
                anchors.fill: parent
                items: owner.devices
                itemDelegate: Text { text: parent ? parent.modelData : ""; textFormat: Text.PlainText }
                onReordered: (from, to) => owner.reports = owner.reports.concat([from, to])
            }
        })", QUrl());
    std::unique_ptr<QObject> owner(component.create());
    ASSERT_TRUE(owner) << component.errorString().toStdString();
    auto* list = owner->property("list").value<QObject*>();
    ASSERT_TRUE(list);

    // The list exposes its model as "rows"; the items are plain strings here, so each reads back
    // with toString.
    auto* rows = list->property("rows").value<ReorderableListModel*>();
    ASSERT_TRUE(rows);
    const auto shown = [rows] {
        QStringList names;
        for (const QVariant& item : rows->items())
            names.append(item.toString());
        return names;
    };

    // A drop at index 3, past the last of three rows, is reported as (0, 2): the target counted
    // after the row is taken out, as reorderTarget gives.
    QMetaObject::invokeMethod(list, "moveRow", Q_ARG(QVariant, 0), Q_ARG(QVariant, 3));
    EXPECT_EQ(owner->property("reports").toList(), (QVariantList{0, 2}));
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("second"), QStringLiteral("third"), QStringLiteral("first")}));

    // The owner's array still reads first, second, third; assigning it again leaves the moved
    // order in place, so "second" stays on top.
    QMetaObject::invokeMethod(owner.get(), "passSame");
    EXPECT_EQ(shown().first(), QStringLiteral("second"));
    // A list with other items replaces the rows entirely.
    QMetaObject::invokeMethod(owner.get(), "passNew");
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace couchwave
