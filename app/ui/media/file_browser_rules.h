#pragma once

#include "core/enums.h"
#include "core/media_records.h"

#include <QList>
#include <QString>

#include <optional>

namespace couchwave {

enum class FileSortField { name, size, type, date };

// From a file's extension, exactly as given (no case folding): the lists are lower case.
MediaFileType mediaFileTypeOf(const QString& ext);

// By the field's key (an absent size or time counting as -1; types in the order video,
// audio, other), then by the names lower-cased, code unit by code unit. Descending negates
// both, the tie-break too.
int compareFiles(const MediaFileDto& a, const MediaFileDto& b, FileSortField field, bool ascending);

// The files of the type (all without one), sorted.
QList<MediaFileDto> visibleFiles(const QList<MediaFileDto>& files, std::optional<MediaFileType> type,
    FileSortField field, bool ascending);

// "1023 B", "1.5 KB", "10 KB", "1.0 MB", up to TB; digits of the C locale.
QString formatFileSize(qint64 bytes);

// The local date ("yMd") and time ("jm") of the language `localeTag`, joined by a blank.
QString formatFileDate(qint64 msSinceEpoch, const QString& localeTag);

// The grid's columns for the window's width less its side insets: one per 220, at least 2.
int fileGridColumns(double width);

} // namespace couchwave
