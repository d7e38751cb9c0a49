/*
 * Exposes the current language's texts to QML as the singleton `Tr`. It turns TranslationSettings'
 * translationsChanged into a higher revision count plus the changed() signal that all three
 * properties notify on.
 */
#include "i18n/qml_translations.h"

#include "core/engine_singletons.h"
#include "i18n/translation_settings.h"

#include <QLocale>
#include <QQmlEngine>

namespace couchwave {

QmlTranslations::QmlTranslations(TranslationSettings& settings, QObject* parent)
    : QmlTranslationGroups(settings, parent)
    , m_settings(settings)
{
    connect(&settings, &TranslationSettings::translationsChanged, this, [this] {
        // The count rises before the emit, so a binding on `revision` reads a new number when it
        // is evaluated again.
        ++m_revision;
        Q_EMIT changed();
    });
}

QString QmlTranslations::localeTag() const
{
    return couchwave::localeTag(m_settings.currentTranslations().locale());
}

bool QmlTranslations::rightToLeft() const
{
    return QLocale(localeTag()).textDirection() == Qt::RightToLeft;
}

QmlTranslations* QmlTranslations::create(QQmlEngine* engine, QJSEngine*)
{
    TranslationSettings* settings = engineSingleton<TranslationSettings>(engine);
    // With no TranslationSettings in the engine, no `Tr` is made. Otherwise the engine becomes the
    // new object's parent.
    return settings ? new QmlTranslations(*settings, engine) : nullptr;
}

void QmlTranslations::registerSingleton(QmlTranslations* translations, const char* uri)
{
    qmlRegisterSingletonInstance(uri, 1, 0, "Tr", translations);
}

} // namespace couchwave
