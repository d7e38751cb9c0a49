#include "core/uuid.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

TEST(NewUuid, IsCanonicalVersion4AndUnique)
{
    static const QRegularExpression kV4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const QString id = newUuid();
        ASSERT_TRUE(kV4.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000);
}

} // namespace
} // namespace couchwave
