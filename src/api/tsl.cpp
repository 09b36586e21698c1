// The trusted-list functions of the engine API and their traced fronts,
// apart from the other fronts so that only programs that call them link the
// downloads.

#include "src/api/apiint.h"
#include "src/base/api/apiguard.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/config/apitrace.h"
#include "src/engine/orvapi_engine.h"
#include "src/engine/tslmanager.h"
#include "src/netclients/tslwget.h"

namespace {
// With both handlers an OrvApiException keeps its own code and any other std::exception becomes
// EORV_INTERNAL_ERROR, with the text stored.
constexpr unsigned kAllHandlers = ORV_CATCH_API | ORV_CATCH_STD;
}

int orvInitTSLManagerAPI(const unsigned char *seed, int seedLength, const char *directory) {
    if (seedLength < 0) return EORV_API_INV_PAR;
    return orvApiGuard(kAllHandlers, [&] {
        TSLManager &manager = TSLManager::instance();
        // A null or empty seed leaves the generator as it is; the directory is set in either case.
        if (seed && seedLength != 0) {
            ExclusiveLockGuard guard(manager.lock());
            orvRbgInitAPI(manager.context(), seed, seedLength);
        }
        manager.setDirectory(directory);
        return 0;
    });
}

// The manager's lock is held for the whole download, so other calls here that take it wait until
// the download ends.
int orvNetGetTSLAPI(const char *countryCode) {
    if (!countryCode) return EORV_API_INV_PAR;
    return orvApiGuard(kAllHandlers, [&] {
        TSLManager &manager = TSLManager::instance();
        ExclusiveLockGuard guard(manager.lock());
        return static_cast<int>(manager.downloadTSLInt(countryCode));
    });
}

int orvInstallTSLAPI(const char *path) {
    if (!path) return EORV_API_INV_PAR;
    return orvApiGuard(kAllHandlers, [&] {
        TSLManager &manager = TSLManager::instance();
        ExclusiveLockGuard guard(manager.lock());
        // The result is 0 unless this throws; the guard then turns the exception into a code.
        manager.installFromFile(path);
        return 0;
    });
}

int orvEnumerateTSLAPI(const char **countryCode, const char **location, int *state, int *age) {
    return orvApiGuard(kAllHandlers, [&] {
        // Thrown inside the guard so that the text is stored as the last error. The null checks
        // that return directly give the same code without a text.
        if (!countryCode) throw OrvApiException(EORV_API_INV_PAR, "countryCode == NULL");
        TSLManager::instance().enumerate(countryCode, location, state, age);
        return 0;
    });
}

int orvGetTSLFilenameAPI(const char *countryCode, char *buffer) {
    return orvApiGuard(kAllHandlers, [&] {
        if (!countryCode) throw OrvApiException(EORV_API_INV_PAR, "countryCode == NULL");
        if (!buffer) throw OrvApiException(EORV_API_INV_PAR, "filename == NULL");
        // No size goes along with the buffer, so the caller has to supply the full 512 bytes that
        // orvapi.h asks for.
        TSLManager::instance().getFilename(countryCode, buffer);
        return 0;
    });
}

// Takes no lock: waiting for the one that a running download holds would delay the stop until
// there was nothing left to stop.
int orvStopDownloadingTSLAPI() {
    pulseTslStopEvent();
    return 0;
}

// Each front lists its parameters twice, with types for the signature and bare for the forwarded
// call; both lists have to follow the API function.
ORV_TRACED_FRONT(orvInitTSLManager, (const unsigned char *seed, int seedLength, const char *directory),
                 (seed, seedLength, directory))
ORV_TRACED_FRONT(orvNetGetTSL, (const char *countryCode), (countryCode))
ORV_TRACED_FRONT(orvInstallTSL, (const char *path), (path))
ORV_TRACED_FRONT(orvEnumerateTSL, (const char **countryCode, const char **location, int *state, int *age),
                 (countryCode, location, state, age))
ORV_TRACED_FRONT(orvGetTSLFilename, (const char *countryCode, char *buffer), (countryCode, buffer))
ORV_TRACED_FRONT(orvStopDownloadingTSL, (), ())
