#pragma once

#include "ui/shell/navigator.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace couchwave {

class Notices;
class SettingsNotifier;
class TranslationSettings;

// The language dialog: "System" and every language by its own name (all are loaded when it
// opens), the chosen one selected; a choice is stored and closes the dialog. It also exports
// the chosen language's table file, for translators.
class LanguageDialogModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings screen makes the language dialog's model.")
    Q_PROPERTY(QStringList names READ names NOTIFY changed)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    Q_PROPERTY(QString suggestedFileName READ suggestedFileName NOTIFY changed)
    // Where the save dialog starts: the user's documents folder, else the home folder.
    Q_PROPERTY(QUrl exportFolder READ exportFolder CONSTANT)
public:
    // Everything given must outlive the model. Starts loading every language.
    LanguageDialogModel(SettingsNotifier& settings, TranslationSettings& texts, Notices& notices,
        QObject* parent = nullptr);

    QStringList names() const;
    int selectedIndex() const;
    QString suggestedFileName() const;
    QUrl exportFolder() const;

    // Closed when a choice has been stored.
    void setHandle(RouteHandle handle) { m_handle = std::move(handle); }

    Q_INVOKABLE void select(int index);
    QCoro::Task<void> selectLocale(int index);
    // The save dialog's answer: writes the chosen language's table there.
    Q_INVOKABLE void exportTo(const QUrl& file);
    QCoro::Task<void> exportTranslationFileTo(QString path);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> loadNames();

    SettingsNotifier& m_settings;
    TranslationSettings& m_texts;
    Notices& m_notices;
    RouteHandle m_handle;
};

} // namespace couchwave
