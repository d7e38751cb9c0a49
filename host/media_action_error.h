#pragma once

#include <QString>

#include <stdexcept>

namespace couchwave {

// A media key or volume step the desktop could not carry out, with the reason in words the
// user can act on ("No media player is running"). The channel answers it as an error of
// the code the App already classifies, with this message.
class MediaActionError : public std::runtime_error
{
public:
    static constexpr auto kCode = "nativeMediaFailed";

    explicit MediaActionError(QString message)
        : std::runtime_error(message.toStdString()), m_message(std::move(message))
    {
    }

    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace couchwave
