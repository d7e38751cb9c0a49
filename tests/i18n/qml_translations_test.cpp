/*
 * Checks that QML bindings on the Tr singleton re-read their text when the language changes. The
 * test exposes a QmlTranslations wrapper over the fixture settings under an import name, then
 * creates one QML object whose properties read a plain text, a message with two values, two list
 * items and the locale tag. It then switches to German and reads the same properties again without
 * recreating the object.
 */
#include "i18n/qml_translations.h"
#include "i18n/translation_settings.h"

#include "support/run_task.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <memory>

namespace couchwave {
namespace {

TEST(QmlTranslations, BindingsFollowTheCurrentLanguage)
{
    TranslationSettings settings(std::make_unique<LocaleParts>(QStringLiteral(COUCHWAVE_I18N_FIXTURE_PARTS)));
    QmlTranslations translations(settings);
    // Registered before setData, so that the import of this module name in the QML source below
    // resolves.
    QmlTranslations::registerSingleton(&translations, "Couchwave.TestTexts");

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        import Couchwave.TestTexts
        QtObject {
            property string cancel: Tr.common.cancel
            property string failed: Tr.pairing.failedWithError(3, "Office Mac")
            property string mac: Tr.devices.deviceTypes[2]
            property string thisDevice: Tr.devices.deviceTypes[6]
            property string tag: Tr.localeTag
        })", QUrl());
    // The object is declared after the engine and the translations, so it is destroyed before
    // either of them.
    std::unique_ptr<QObject> object(component.create());
    // If compiling or binding fails, create returns null, and the component's errors are printed
    // with the failure.
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("cancel").toString(), QStringLiteral("Cancel"));
    EXPECT_EQ(object->property("failed").toString(), QStringLiteral("Office Mac: Pairing failed with error #3"));
    EXPECT_EQ(object->property("mac").toString(), QStringLiteral("Mac"));
    EXPECT_EQ(object->property("thisDevice").toString(), QStringLiteral("This Device"));

    // No property is set again after this call, so the German values below can come only from the
    // bindings re-evaluating.
    test::runTask(settings.applyLocale(AppLocale::de));
    EXPECT_EQ(object->property("cancel").toString(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(object->property("failed").toString(), QStringLiteral("Office Mac: Kopplung mit Fehler #3 fehlgeschlagen"));
    EXPECT_EQ(object->property("thisDevice").toString(), QStringLiteral("Dieses Gerät"));
    EXPECT_EQ(object->property("tag").toString(), QStringLiteral("de"));
    EXPECT_GE(translations.revision(), 1);
}

} // namespace
} // namespace couchwave
