/*
 * Defines the logging category for translation messages, named "Translations".
 */
#include "i18n/i18n_logging.h"

Q_LOGGING_CATEGORY(lcTranslations, "Translations")
