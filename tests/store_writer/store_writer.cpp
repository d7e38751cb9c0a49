// Writes a stream of changes to the preferences store at argv[1] until it is killed. After
// each round has completed, prints the round's number: every printed round must be in the
// file, whenever the process dies.

#include "core/preferences_store.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <vector>

using namespace couchwave;

namespace {

// Keys written together in each round, so rounds also exercise writes that share a file.
constexpr int kKeysPerRound = 3;
// Enough entries that a write takes a while and a kill often lands inside one.
constexpr int kListEntries = 300;

QCoro::Task<void> writeForever(PreferencesStore& store)
{
    QStringList list;
    for (int i = 0; i < kListEntries; ++i)
        list.append(QStringLiteral("{\"id\":\"%1\",\"command\":\"next\",\"padding\":\"%2\"}")
                        .arg(i)
                        .arg(QString(200, u'x')));
    for (qint64 round = 1;; ++round) {
        std::vector<QCoro::Task<void>> writes;
        for (int k = 0; k < kKeysPerRound; ++k)
            writes.push_back(store.setInt(QStringLiteral("n%1").arg(k), round));
        list[int(round % kListEntries)] = QStringLiteral("round %1").arg(round);
        writes.push_back(store.setStringList(QStringLiteral("history"), list));
        for (QCoro::Task<void>& write : writes)
            co_await write;
        std::printf("%lld\n", static_cast<long long>(round));
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    std::unique_ptr<PreferencesStore> store = PreferencesStore::open(QString::fromLocal8Bit(argv[1]));
    auto writing = writeForever(*store);
    return app.exec();
}
