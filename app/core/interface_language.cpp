#include "core/interface_language.h"

#include <stdexcept>

namespace couchwave {

namespace {
InterfaceLanguage* installedLanguage = nullptr;
}

InterfaceLanguage& InterfaceLanguage::shared()
{
    if (!installedLanguage)
        throw std::logic_error("No interface language is installed");
    return *installedLanguage;
}

void InterfaceLanguage::setShared(InterfaceLanguage* language)
{
    installedLanguage = language;
}

} // namespace couchwave
