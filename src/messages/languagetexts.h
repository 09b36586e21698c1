#pragma once

// One text of the engine in Polish, English, Ukrainian and Russian (language
// indexes 0 to 3).

#include <array>
#include <cstddef>

using LanguageTexts = std::array<const char *, 4>;

// The text in `language`; an index outside 0 to 3 gives the Polish one.
inline const char *inLanguage(const LanguageTexts &texts, int language) {
    return texts[language >= 0 && language < 4 ? static_cast<std::size_t>(language) : 0];
}
