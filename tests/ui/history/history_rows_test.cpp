// What the history list tells its views when its rows change: the rows that came, went or
// changed, so that delegates and the scroll position stay; a reset only where nearly
// everything changed.
#include "ui/history/history_rows.h"

#include "support/case_name.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// Rows named by single letters; an upper-case letter is a selected row.
std::vector<HistoryRows::Row> rowsOf(const QString& letters)
{
    std::vector<HistoryRows::Row> rows;
    for (const QChar letter : letters) {
        const QString id = letter.toLower();
        rows.push_back({id, QStringLiteral("Title ") + id, QStringLiteral("Sub"), QStringLiteral("g"),
            QStringLiteral("performed"), QStringLiteral("Performed"), QStringLiteral("Performed"), letter.isUpper()});
    }
    return rows;
}

struct ReplaceCase
{
    const char* name;
    const char* before;
    const char* after;
    QStringList heard;
};

class HistoryRowsReplace : public ::testing::TestWithParam<ReplaceCase>
{
};

TEST_P(HistoryRowsReplace, TellsTheViewsWhatChanged)
{
    const ReplaceCase& c = GetParam();
    HistoryRows model;
    model.replace(rowsOf(QString::fromLatin1(c.before)));
    QStringList log;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
        [&](const QModelIndex&, int first, int last) { log << QStringLiteral("+%1-%2").arg(first).arg(last); });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model,
        [&](const QModelIndex&, int first, int last) { log << QStringLiteral("-%1-%2").arg(first).arg(last); });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
        [&](const QModelIndex& first, const QModelIndex& last) {
            log << QStringLiteral("~%1-%2").arg(first.row()).arg(last.row());
        });
    QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [&] { log << QStringLiteral("reset"); });

    const std::vector<HistoryRows::Row> after = rowsOf(QString::fromLatin1(c.after));
    model.replace(after);
    EXPECT_EQ(log, c.heard);
    EXPECT_EQ(model.rows(), after);
}

// Every other row of 36 goes: too many runs to move one by one.
const char* const kMany = "abcdefghijklmnopqrstuvwxyz0123456789";
const char* const kEveryOther = "acegikmoqsuwy02468";

INSTANTIATE_TEST_SUITE_P(Cases, HistoryRowsReplace,
    ::testing::Values(ReplaceCase{"a new entry on top", "abc", "xabc", {"+0-0"}},
        ReplaceCase{"a new entry trims the oldest", "abc", "xab", {"-2-2", "+0-0"}},
        ReplaceCase{"a selection changes one row", "abc", "aBc", {"~1-1"}},
        ReplaceCase{"two selected entries deleted", "aBcDe", "ace", {"-3-3", "-1-1"}},
        ReplaceCase{"the first rows", "", "abc", {"+0-2"}},
        ReplaceCase{"the same rows", "abc", "abc", {}},
        ReplaceCase{"everything cleared", "abc", "", {"-0-2"}},
        ReplaceCase{"another order", "abc", "cab", {"reset"}},
        ReplaceCase{"many scattered changes", kMany, kEveryOther, {"reset"}}),
    [](const ::testing::TestParamInfo<ReplaceCase>& replace) { return test::caseName(replace.param.name); });

} // namespace
} // namespace couchwave
