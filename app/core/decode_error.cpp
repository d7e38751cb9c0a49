/*
 * Builds decode errors and rewrites their location as they pass out through enclosing records and
 * containers, putting each enclosing field in front of the inner path.
 */
#include "core/decode_error.h"

namespace couchwave {

DecodeError::DecodeError(QString message, QString record, QString field)
    : m_message(std::move(message))
    , m_record(std::move(record))
    , m_field(std::move(field))
    , m_what(m_message.toUtf8())
{
}

DecodeError DecodeError::within(const QString& record, const QString& field) const
{
    // Example: an error with record "File" and field "id", taken within("", "[2]"), gives
    // "[2].id"; taking that within("Info", "files") gives "files[2].id", with no dot before a '['.
    QString path = field;
    if (!m_field.isEmpty())
        path += (m_field.startsWith(u'[') ? QString() : QStringLiteral(".")) + m_field;
    // An empty record keeps the inner record, so a container step does not lose it.
    return DecodeError(m_message, record.isEmpty() ? m_record : record, path);
}

} // namespace couchwave
