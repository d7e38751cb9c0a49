#pragma once

#include <QString>

namespace couchwave {

// Where a screen's "Copy" puts its text: the system's clipboard, or a test's record.
class Clipboard
{
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;
};

// The application's clipboard.
class SystemClipboard final : public Clipboard
{
public:
    void setText(const QString& text) override;
};

} // namespace couchwave
