#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace couchwave {

// The media tab's "Quick Options" sheet: whether commands are saved to the history.
class QuickOptionsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The home page opens the quick options.")
    Q_PROPERTY(bool saveHistory READ saveHistory NOTIFY changed)
public:
    struct Parts
    {
        std::function<bool()> saveHistory;
        std::function<void(bool)> setSaveHistory;
    };

    explicit QuickOptionsModel(Parts parts, QObject* parent = nullptr);

    bool saveHistory() const;
    Q_INVOKABLE void setSaveHistory(bool enabled);
    // The setting changed (the wiring calls it).
    void refresh();

Q_SIGNALS:
    void changed();

private:
    Parts m_parts;
    bool m_saveHistory = true;
};

} // namespace couchwave
