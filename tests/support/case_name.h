#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace couchwave::test {

// A name for a table case made of its text (an address, a path, a JSON snippet), so that
// `ctest -R` can select it: letters and digits stay, a minus sign that starts a number
// reads "minus", and every other run of characters becomes one '_'.
inline std::string caseName(std::string_view text)
{
    std::string name;
    bool gap = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool startsNumber = c == '-' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))
            && (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])));
        if (std::isalnum(c) || startsNumber) {
            if (gap && !name.empty())
                name += '_';
            gap = false;
            name += startsNumber ? std::string("minus") : std::string(1, char(c));
        } else {
            gap = true;
        }
    }
    return name.empty() ? std::string("Empty") : name;
}

// The name generator for tables whose cases are texts.
struct TextCaseName
{
    template<typename Text>
    std::string operator()(const ::testing::TestParamInfo<Text>& info) const
    {
        return caseName(info.param);
    }
};

// The name generator for tables whose cases carry a `name`.
struct NamedCase
{
    template<typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return std::string(info.param.name);
    }
};

} // namespace couchwave::test
