#pragma once

#include "i18n/generated/qml_translation_groups.h"

#include <QObject>
#include <QString>

namespace couchwave {

class TranslationSettings;

// What QML reads texts through: `Tr.common.cancel`, `Tr.pairing.confirm(name)`,
// `Tr.devices.deviceTypes[type]`. Every binding that reads a topic through it is evaluated
// again when the current language changes or finishes loading.
class QmlTranslations : public QmlTranslationGroups
{
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(QString localeTag READ localeTag NOTIFY changed)
public:
    explicit QmlTranslations(TranslationSettings& settings, QObject* parent = nullptr);

    // Counts the changes, for a binding that has no text to read but must follow them.
    int revision() const { return m_revision; }
    // The tag of the language whose texts are shown ("en" while a language is loading).
    QString localeTag() const;

    // Makes the object the QML singleton `Tr` of module `uri` (version 1.0).
    static void registerSingleton(QmlTranslations* translations, const char* uri = "Couchwave.I18n");

private:
    TranslationSettings& m_settings;
    int m_revision = 0;
};

} // namespace couchwave
