/*
 * Supplies interfaceLanguageProvider's default maker, which always throws a ProviderError.
 */
#include "core/interface_language.h"

namespace couchwave {

std::unique_ptr<InterfaceLanguage> createInterfaceLanguage(StateContainer&)
{
    throw ProviderError("interfaceLanguageProvider not initialized");
}

} // namespace couchwave
