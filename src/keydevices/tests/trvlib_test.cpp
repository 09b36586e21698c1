// The Tirva library's binding: every entry point by name in table order,
// the loader's results and texts, and its once-per-process state.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "libutils/src/vidid.h"
#include "src/base/lasterrortext.h"
#include "src/keydevices/trvlib.h"

namespace {

std::string lastErrorText() {
    std::string text;
    LastErrorText::instance().get(text);
    return text;
}

int boundCount(const TirvaFunctions &functions) {
    int bound = 0;
#define TIRVA_COUNT(name, type) bound += functions.name != nullptr;
    TIRVA_ENTRY_POINTS(TIRVA_COUNT)
#undef TIRVA_COUNT
    return bound;
}

TEST(TirvaBinding, EveryEntryPointInTableOrder) {
    void *full = dlopen(TRVSIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    void *shortened = dlopen(TRVSIM_SHORT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(full, nullptr);
    ASSERT_NE(shortened, nullptr);
    TirvaFunctions functions;
    std::string message;
    EXPECT_EQ(bindTirvaFunctions(full, functions, message), 0);
    EXPECT_EQ(boundCount(functions), 73);
    EXPECT_EQ(message, "");

    // The last entry missing: all others are bound before it is found missing.
    TirvaFunctions partial;
    EXPECT_EQ(bindTirvaFunctions(shortened, partial, message), TIRVA_FUNCTION_MISSING);
    EXPECT_EQ(message, "Nie znaleziono funkcji: TvBegSetAudytPin");
    EXPECT_EQ(boundCount(partial), 72);
    EXPECT_EQ(partial.TvBegSetAudytPin, nullptr);
    dlclose(full);
    dlclose(shortened);
}

// One story: the process-wide state only moves forward.
TEST(TirvaBinding, LoaderResultsAndOnceBound) {
    EXPECT_THROW(tirvaFunctions(), VididException);

    EXPECT_EQ(loadTirvaLibrary("/nonexistent/trv.so"), TIRVA_LIB_NOT_FOUND);
    EXPECT_EQ(lastErrorText(), "Nie znaleziono biblioteki urządzenia Tirva: /nonexistent/trv.so");

    // A library lacking an entry point stays unbound, and is tried again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        LastErrorText::instance().set("");
        EXPECT_EQ(loadTirvaLibrary(TRVSIM_SHORT_LIBRARY), TIRVA_FUNCTION_MISSING);
        EXPECT_EQ(lastErrorText(), std::string("Nie znaleziono funkcji: TvBegSetAudytPin w bibliotece urzadzenia "
                                               "Tirva:  ") + TRVSIM_SHORT_LIBRARY);
        EXPECT_THROW(tirvaFunctions(), VididException);
    }

    // A null or empty path is the default name.
    for (const char *path : {static_cast<const char *>(nullptr), ""}) {
        EXPECT_EQ(loadTirvaLibrary(path), TIRVA_LIB_NOT_FOUND);
        EXPECT_EQ(lastErrorText(), "Nie znaleziono biblioteki urządzenia Tirva: trv.so");
    }

    EXPECT_EQ(loadTirvaLibrary(TRVSIM_LIBRARY), 0);
    const TvGetLastErrorFn bound = tirvaFunctions().TvGetLastError;
    EXPECT_EQ(boundCount(tirvaFunctions()), 73);
    // Once bound, no path is looked at again.
    EXPECT_EQ(loadTirvaLibrary("/nonexistent/trv.so"), 0);
    EXPECT_EQ(loadTirvaLibrary(TRVSIM_SHORT_LIBRARY), 0);
    EXPECT_EQ(tirvaFunctions().TvGetLastError, bound);
}

}  // namespace
