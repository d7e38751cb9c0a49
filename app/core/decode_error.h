#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace couchwave {

// A JSON value that cannot be read as the record it should be. message() is the text an
// API route answers with ("Parameter version is missing."); record() and field() say where
// it failed: the outermost record and the path to the field ("info.version", "files[2].id").
class DecodeError : public std::exception
{
public:
    explicit DecodeError(QString message, QString record = {}, QString field = {});

    const QString& message() const { return m_message; }
    const QString& record() const { return m_record; }
    const QString& field() const { return m_field; }
    // The message, as UTF-8.
    const char* what() const noexcept override { return m_what.constData(); }

    // The same failure seen from an enclosing record (`record`, field `field`) or
    // container element (record empty, field "[3]").
    DecodeError within(const QString& record, const QString& field) const;

private:
    QString m_message;
    QString m_record;
    QString m_field;
    QByteArray m_what;
};

} // namespace couchwave
