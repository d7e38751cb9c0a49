#pragma once

#include "i18n/generated/qml_translation_groups.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace couchwave {

class TranslationSettings;

// What QML reads texts through: `Tr.common.cancel`, `Tr.pairing.confirm(name)`,
// `Tr.devices.deviceTypes[type]`. Every binding that reads a topic through it is evaluated
// again when the current language changes or finishes loading.
class QmlTranslations : public couchwave::QmlTranslationGroups
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Tr)
    QML_SINGLETON
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(QString localeTag READ localeTag NOTIFY changed)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY changed)
public:
    explicit QmlTranslations(TranslationSettings& settings, QObject* parent = nullptr);

    // The engine's `Tr`, over the translation settings its maker gave it.
    static QmlTranslations* create(QQmlEngine* engine, QJSEngine*);

    // Counts the changes, for a binding that has no text to read but must follow them.
    int revision() const { return m_revision; }
    // The tag of the language whose texts are shown ("en" while a language is loading).
    QString localeTag() const;
    // The shown language is written right to left (ar): screens mirror their layout.
    bool rightToLeft() const;

    // Makes `translations` the singleton `Tr` of another module `uri` (version 1.0), for
    // an engine that reads texts of settings of its own.
    static void registerSingleton(QmlTranslations* translations, const char* uri);

private:
    TranslationSettings& m_settings;
    int m_revision = 0;
};

} // namespace couchwave
