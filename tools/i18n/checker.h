#pragma once

#include "table.h"

#include <QString>
#include <QStringList>

namespace couchwave::i18n_tool {

struct CheckOptions
{
    QString englishFile;
    QStringList languageFiles;  // <tag>.json each
    QString allowListDirectory; // holds all.txt and <tag>.txt; may be empty or missing
    QStringList knownTags;      // when not empty, a file's tag must be one of these
};

// Every violation of the table rules, one line each; empty when all files are sound.
QStringList checkTables(const CheckOptions& options);

} // namespace couchwave::i18n_tool
