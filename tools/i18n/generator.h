#pragma once

#include "table.h"

#include <QString>
#include <QStringList>

namespace couchwave::i18n_tool {

struct GeneratorOptions
{
    QString englishFile;
    QString outputDirectory;  // receives i18n/generated/*.h, *.cpp
    QStringList integerValues; // value names passed as integers (code, count, port)
};

// Writes the accessor sources; returns the problems found (empty on success). Files whose
// content would not change are left untouched, so a rebuild recompiles nothing.
QStringList generateAccessors(const GeneratorOptions& options);

} // namespace couchwave::i18n_tool
