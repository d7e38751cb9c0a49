/*
 * Tests how ReorderableListModel moves rows and how setItems brings a new list into line with the
 * current one. The fixture fills three devices keyed by "id". It then attaches
 * QAbstractItemModelTester in fatal mode, so any inconsistent signal sequence from a later change
 * fails the test. Persistent indexes and signal spies show that rows are moved, updated, inserted
 * or removed in place, and never reset wholesale. The move cases are table-driven. A last test
 * covers a model with no key field.
 */
#include "ui/devices/reorder_rules.h"
#include "ui/devices/reorderable_list_model.h"

#include "support/case_name.h"
#include "support/qt_printers.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>

namespace couchwave {
namespace {

// Builds a map item whose "id" serves as the fixture's key and whose "name" is what names() reads
// back.
QVariantMap device(const char* id, const char* name)
{
    return {{QStringLiteral("id"), QString::fromLatin1(id)}, {QStringLiteral("name"), QString::fromLatin1(name)}};
}

// Reads the shown order through items(), taking each map's "name"; an item that is not a map would
// give an empty string.
QStringList names(const ReorderableListModel& model)
{
    QStringList shown;
    for (const QVariant& item : model.items())
        shown.append(item.toMap().value(QStringLiteral("name")).toString());
    return shown;
}

// A model of three devices that Qt's model tester watches through every change.
class ListModel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Rows are matched by the "id" entry of each map when setItems later receives a new list.
        model.setKeyField(QStringLiteral("id"));
        model.setItems({device("a", "One"), device("b", "Two"), device("c", "Three")});
        // The tester is attached after the initial fill, so it checks every change the tests make
        // from here on and aborts on the first inconsistency.
        tester = std::make_unique<QAbstractItemModelTester>(
            &model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    // A persistent index follows its row through moves and becomes invalid once the row is
    // removed, which is how the tests tell moved rows from rewritten ones.
    QPersistentModelIndex rowOf(int row) { return QPersistentModelIndex(model.index(row)); }

    ReorderableListModel model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// One move to try: `moved` is the expected result of move(), and `order` is the names expected
// afterwards, which are unchanged when the move fails.
struct MoveCase
{
    const char* name;
    int from;
    int to;
    bool moved;
    QStringList order;
};

// Lets gtest print a case by its name alone instead of dumping the struct's bytes.
void PrintTo(const MoveCase& move, std::ostream* out)
{
    *out << move.name;
}

class ListModelMove : public ListModel, public ::testing::WithParamInterface<MoveCase>
{
};

// A moved row keeps its identity (a view keeps its delegate and focus); a move that leaves the
// list fails and changes nothing.
TEST_P(ListModelMove, MovesTheRowItselfOrFailsOutsideTheList)
{
    const MoveCase& c = GetParam();
    QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Only rows 0 to 2 exist, so an out-of-range source gets an invalid index; that index is read
    // only when the move is expected to succeed.
    const QPersistentModelIndex moving = c.from >= 0 && c.from < 3 ? rowOf(c.from) : QPersistentModelIndex();

    EXPECT_EQ(model.move(c.from, c.to), c.moved);
    EXPECT_EQ(names(model), c.order);
    // A move onto its own place still returns true but emits no rowsMoved, so one signal is
    // expected only when from differs from to; OntoItsOwnPlace (1, 1) expects true and zero
    // signals.
    EXPECT_EQ(moves.size(), c.moved && c.from != c.to ? 1 : 0);
    EXPECT_EQ(resets.size(), 0);
    if (c.moved) {
        // The index taken before the move now reports the target row, so the row itself travelled
        // rather than its contents being copied.
        EXPECT_EQ(moving.row(), c.to);
    }
}

// `to` is the final position after the row is taken out: FirstToLast moves row 0 to 2 and gives
// Two, Three, One. Targets of -1 or 3, sources of -1 or 3, and 7 to -7 all lie outside the three
// rows and fail.
INSTANTIATE_TEST_SUITE_P(Moves, ListModelMove,
    ::testing::Values(MoveCase{"FirstToLast", 0, 2, true, {"Two", "Three", "One"}},
        MoveCase{"LastToFirst", 2, 0, true, {"Three", "One", "Two"}},
        MoveCase{"OneDown", 0, 1, true, {"Two", "One", "Three"}},
        MoveCase{"OneUp", 2, 1, true, {"One", "Three", "Two"}},
        MoveCase{"OntoItsOwnPlace", 1, 1, true, {"One", "Two", "Three"}},
        MoveCase{"FirstUpPastTheTop", 0, -1, false, {"One", "Two", "Three"}},
        MoveCase{"LastDownPastTheEnd", 2, 3, false, {"One", "Two", "Three"}},
        MoveCase{"FromBeforeTheList", -1, 0, false, {"One", "Two", "Three"}},
        MoveCase{"FromPastTheList", 3, 0, false, {"One", "Two", "Three"}},
        MoveCase{"FarOutside", 7, -7, false, {"One", "Two", "Three"}}),
    test::NamedCase{});

// A list view reports a move with the target counted before the item is taken out.
TEST_F(ListModel, AListViewsTargetIsCountedBeforeRemoval)
{
    // reorderTarget turns a view's drop index, counted before removal, into the final index:
    // dropping row 0 at 3 (after the last of three) gives 2, while a target before the source,
    // such as 2 to 0, is unchanged.
    EXPECT_EQ(reorderTarget(0, 3), 2);
    EXPECT_EQ(reorderTarget(2, 0), 0);
    EXPECT_TRUE(model.move(0, reorderTarget(0, 3)));
    EXPECT_EQ(names(model), (QStringList{"Two", "Three", "One"}));
}

TEST_F(ListModel, TheOwnersListInTheShownOrderChangesNothing)
{
    // Moves locally to Two, Three, One before the spies start, so only the following setItems is
    // observed.
    model.move(0, 2);
    QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // The owner's stored list arrives in the order the model already shows, so no signal of any
    // kind may fire.
    model.setItems({device("b", "Two"), device("c", "Three"), device("a", "One")});
    EXPECT_EQ(moves.size() + changes.size() + resets.size(), 0);
}

// Rows are named by their key: another order moves them, a new name updates a row in its
// place, and only rows that came or went are inserted or removed.
TEST_F(ListModel, TheOwnersListMovesUpdatesInsertsAndRemovesRowsByTheirKey)
{
    const QPersistentModelIndex one = rowOf(0);
    const QPersistentModelIndex two = rowOf(1);
    const QPersistentModelIndex three = rowOf(2);
    QSignalSpy counts(&model, &ReorderableListModel::countChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    // The order c, a, b with "a" renamed: rows move by key, "a" is updated in place to Uno, and
    // the count stays at three, so countChanged does not fire.
    model.setItems({device("c", "Three"), device("a", "Uno"), device("b", "Two")});
    EXPECT_EQ(names(model), (QStringList{"Three", "Uno", "Two"}));
    EXPECT_EQ(three.row(), 0);
    EXPECT_EQ(one.row(), 1);
    EXPECT_EQ(one.data(ReorderableListModel::ItemRole).toMap().value(QStringLiteral("name")), QStringLiteral("Uno"));
    EXPECT_EQ(counts.size(), 0);

    // "a" goes, "d" and "e" arrive, "b" and "c" stay: the index of the removed row becomes
    // invalid, the kept rows follow to rows 1 and 3, and the count goes from 3 to 4 with one
    // countChanged.
    model.setItems({device("d", "Four"), device("b", "Two"), device("e", "Five"), device("c", "Three")});
    EXPECT_EQ(names(model), (QStringList{"Four", "Two", "Five", "Three"}));
    EXPECT_FALSE(one.isValid());
    EXPECT_EQ(two.row(), 1);
    EXPECT_EQ(three.row(), 3);
    EXPECT_EQ(counts.size(), 1);
    EXPECT_EQ(model.count(), 4);

    // Emptying the list also goes through removals, so across all three calls the model never
    // resets.
    model.setItems({});
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(resets.size(), 0);
}

// Without a key field items are their own keys, texts for instance; repeats pair up in order.
TEST(ListModelWithoutKey, ItemsAreTheirOwnKeys)
{
    // No setKeyField call, so each whole item is its own key.
    ReorderableListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setItems({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("x")});
    const QPersistentModelIndex y(model.index(1));
    // From x, y, x to y, x, z, x: y keeps its identity and moves to row 0, the two x entries pair
    // with the old ones in order, and z is inserted.
    model.setItems({QStringLiteral("y"), QStringLiteral("x"), QStringLiteral("z"), QStringLiteral("x")});
    EXPECT_EQ(model.items(),
        (QVariantList{QStringLiteral("y"), QStringLiteral("x"), QStringLiteral("z"), QStringLiteral("x")}));
    EXPECT_EQ(y.row(), 0);
    // QML reaches the whole item under the role name "item".
    EXPECT_EQ(model.roleNames().value(ReorderableListModel::ItemRole), QByteArrayLiteral("item"));
}

} // namespace
} // namespace couchwave
