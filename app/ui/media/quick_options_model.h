#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace couchwave {

class Notices;
class SettingsNotifier;

// The media tab's "Quick Options" sheet: whether commands are saved to the history.
class QuickOptionsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The home page opens the quick options.")
    Q_PROPERTY(bool saveHistory READ saveHistory NOTIFY changed)
public:
    // The switch shows the stored setting and follows its changes; a write that fails is
    // shown in `notices`. Both must outlive the model.
    QuickOptionsModel(SettingsNotifier& settings, Notices& notices, QObject* parent = nullptr);

    bool saveHistory() const { return m_saveHistory; }
    Q_INVOKABLE void setSaveHistory(bool enabled);

Q_SIGNALS:
    void changed();

private:
    void refresh();

    SettingsNotifier& m_settings;
    Notices& m_notices;
    bool m_saveHistory = true;
};

} // namespace couchwave
