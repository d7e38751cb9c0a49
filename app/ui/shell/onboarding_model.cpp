/*
 * Drives the introduction's pager and its finish. goToStep, next, swipedTo and wheel change the
 * current step, and a move started by goToStep blocks further moves until the view calls
 * stepAnimationDone. finish runs the given completion task one at a time through runFinish, with
 * the finishing flag set around it; a failure is logged and the onboarding stays. A language
 * choice stores the locale through the settings, applies it to the shown texts and then emits
 * languagesChanged. WelcomeGateModel reads the completed preference once and owns the onboarding
 * model, whose finish callback is the gate's complete, which writes the preference and hides the
 * onboarding.
 */
#include "ui/shell/onboarding_model.h"

#include "core/detached_task.h"
#include "core/app_locale.h"
#include "core/persistence.h"
#include "core/preferences_store.h"
#include "core/settings_notifier.h"
#include "i18n/translation_settings.h"
#include "i18n/translations.h"
#include "ui/settings/language_choice.h"

#include <QLoggingCategory>

#include <cstdlib>
#include <exception>

Q_LOGGING_CATEGORY(lcOnboarding, "OnboardingPage")

namespace couchwave {

OnboardingModel::OnboardingModel(OnFinished onFinished, SettingsNotifier* settings, TranslationSettings* texts,
    OnLanguageChanged onLanguageChanged, QObject* parent)
    : QObject(parent)
    , m_onFinished(std::move(onFinished))
    , m_settings(settings)
    , m_texts(texts)
    , m_onLanguageChanged(std::move(onLanguageChanged))
{
    // Any reload of the translations re-emits languagesChanged, so the view reads the names and
    // the index again.
    if (m_texts)
        connect(m_texts, &TranslationSettings::translationsChanged, this, &OnboardingModel::languagesChanged);
}

void OnboardingModel::setPagerAttached(bool attached)
{
    if (attached == m_pagerAttached)
        return;
    m_pagerAttached = attached;
    Q_EMIT pagerAttachedChanged();
}

void OnboardingModel::setStep(int step)
{
    if (step == m_step)
        return;
    m_step = step;
    Q_EMIT stepChanged();
}

bool OnboardingModel::goToStep(int target, bool alsoScroll)
{
    // A second "Next" that arrives while the first still moves is dropped: one step per move.
    if (m_animating || !m_pagerAttached || target < 0 || target >= kStepCount || target == m_step)
        return false;
    // The flag is set before the step changes, so a goToStep made from a stepChanged handler is
    // already refused.
    m_animating = true;
    Q_EMIT animatingChanged();
    setStep(target);
    // Until the view answers with stepAnimationDone, every goToStep returns false and swipes are
    // ignored.
    Q_EMIT stepAnimationRequested(target, alsoScroll);
    return true;
}

void OnboardingModel::next()
{
    goToStep(m_step + 1, true);
}

void OnboardingModel::stepAnimationDone()
{
    if (!m_animating)
        return;
    m_animating = false;
    Q_EMIT animatingChanged();
}

void OnboardingModel::swipedTo(int index)
{
    // A swipe during an animated move is ignored, so the animation's target stays the step.
    if (index >= 0 && index < kStepCount && !m_animating)
        setStep(index);
}

bool OnboardingModel::wheel(int angleDeltaX, int angleDeltaY, bool overPager, bool pageScrolledDown)
{
    // Beside the pager, a page scrolled down scrolls back first.
    if (!overPager && pageScrolledDown)
        return false;
    // The axis with the larger magnitude wins and a tie picks y: x = -30, y = 120 gives delta 120,
    // the previous step.
    const int delta = std::abs(angleDeltaY) >= std::abs(angleDeltaX) ? angleDeltaY : angleDeltaX;
    if (delta == 0)
        return false;
    // Qt's angle delta is positive for a wheel turned away from the user (up, or left):
    // turning it down or right moves to the next step.
    const int target = delta < 0 ? m_step + 1 : m_step - 1;
    const bool valid = target >= 0 && target < kStepCount;
    // At either end the signal is left to the outer scroll view: on step 2 a delta of -120 targets
    // 3 and returns false, unless a move is still animating.
    if (!valid && !m_animating)
        return false;
    // While a move animates, every further signal is swallowed.
    if (valid)
        goToStep(target);
    return true;
}

void OnboardingModel::setFinishing(bool finishing)
{
    if (finishing == m_finishing)
        return;
    m_finishing = finishing;
    Q_EMIT finishingChanged();
}

void OnboardingModel::finish()
{
    runDetached(runFinish(), lcOnboarding(), QStringLiteral("Finishing the introduction failed:"));
}

QCoro::Task<void> OnboardingModel::runFinish()
{
    // A second press while the first finish still awaits returns at once, so the completion runs
    // once at a time.
    if (m_finishing || !m_onFinished)
        co_return;
    // Checked after the await before touching members, since the model may be destroyed while the
    // completion runs.
    QPointer<OnboardingModel> self(this);
    setFinishing(true);
    // The failure is kept so that the flag is reset on both paths before it is logged.
    std::exception_ptr failure;
    try {
        auto finishing = m_onFinished();
        co_await finishing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        setFinishing(false);
    // The onboarding stays, with its button enabled again, so the user can try again.
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            qCWarning(lcOnboarding) << "Could not complete the onboarding:" << e.what();
        }
    }
}

QStringList OnboardingModel::languageNames() const
{
    if (!m_texts)
        return {};
    return languageChoiceNames(*m_texts, true);
}

int OnboardingModel::languageIndex() const
{
    if (!m_settings)
        return 0;
    return languageChoiceIndex(m_settings->state().locale);
}

void OnboardingModel::selectLanguage(int index)
{
    runDetached(chooseLanguage(index), lcOnboarding(), QStringLiteral("Choosing the language failed:"));
}

QCoro::Task<void> OnboardingModel::chooseLanguage(int index)
{
    if (!m_settings || !validLanguageChoice(index))
        co_return;
    QPointer<OnboardingModel> self(this);
    // An empty locale means following the system, the else branch below.
    const std::optional<AppLocale> locale = languageChoiceAt(index);
    try {
        auto setting = m_settings->setLocale(locale);
        co_await setting;
        // The setting's effect on the shown texts is the caller's.
        if (TranslationSettings* texts = m_texts) {
            if (locale) {
                auto applying = texts->setCurrentLocale(*locale, false);
                co_await applying;
            } else {
                auto following = texts->followSystemLocale();
                co_await following;
            }
        }
    } catch (const std::exception& e) {
        // On failure neither languagesChanged nor the callback runs.
        qCWarning(lcOnboarding) << "Could not change the language:" << e.what();
        co_return;
    }
    // The awaits above may outlive the model; nothing is emitted for a destroyed one.
    if (!self)
        co_return;
    Q_EMIT languagesChanged();
    if (m_onLanguageChanged)
        m_onLanguageChanged();
}

QCoro::Task<void> OnboardingModel::loadLanguageNames()
{
    if (!m_texts)
        co_return;
    QPointer<OnboardingModel> self(this);
    auto loading = m_texts->loadAllTranslations();
    co_await loading;
    if (self)
        Q_EMIT languagesChanged();
}

namespace {

// Absent, or of another type than a boolean: not completed, so the onboarding shows.
bool welcomeCompleted(const PreferencesStore& store)
{
    try {
        // An absent value gives false, and so does a throwing store.
        return store.getBool(QString(kWelcomeCompletedKey)).value_or(false);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

WelcomeGateModel::WelcomeGateModel(PreferencesStore& store, SettingsNotifier* settings, TranslationSettings* texts,
    OnboardingModel::OnLanguageChanged onLanguageChanged, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_showWelcome(!welcomeCompleted(store))
{
    // The callback captures the gate, which owns the onboarding, so it cannot outlive it.
    m_onboarding = std::make_unique<OnboardingModel>([this] { return complete(); }, settings, texts,
        std::move(onLanguageChanged));
    // The names are loaded only when the onboarding is going to show.
    if (m_showWelcome && texts)
        runDetached(m_onboarding->loadLanguageNames(),
            lcOnboarding(), QStringLiteral("Loading the language names failed:"));
}

WelcomeGateModel::~WelcomeGateModel() = default;

QCoro::Task<void> WelcomeGateModel::complete()
{
    QPointer<WelcomeGateModel> self(this);
    // A throw from the store leaves this task before the flag changes, so runFinish logs it and
    // the onboarding stays shown.
    auto writing = m_store.setBool(QString(kWelcomeCompletedKey), true);
    co_await writing;
    // A gate already hidden emits nothing again.
    if (!self || !m_showWelcome)
        co_return;
    m_showWelcome = false;
    Q_EMIT showWelcomeChanged();
}

} // namespace couchwave
