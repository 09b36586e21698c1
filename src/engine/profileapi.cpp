// Profiles through the API: creating, reading, writing and listing them,
// their attributes, servers, proxy and remote-seal account.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "labasic/lasecure.h"
#include "libx509/dn.h"
#include "src/base/api/apiguard.h"
#include "src/base/api/orvapi.h"
#include "src/config/srvparams.h"
#include "src/core/commonerror.h"
#include "src/core/conv_xml.h"
#include "src/engine/apicalltracer.h"
#include "src/engine/apiexception.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvapi_engine.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/orvrelease.h"
#include "src/engine/profilestore.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/api/profileapi.cpp";
}  // namespace

namespace {

constexpr const char *kProfileKey = "SOFTWARE\\QUENZEL\\ORVALIS\\3.9\\Profile";

// The handler set of the profile functions: the OrvApiException's code,
// 141 for any other std::exception, texts kept.
template <class Body>
int profileGuard(Body &&body) noexcept {
    return orvApiGuard(ORV_CATCH_API | ORV_CATCH_STD, std::forward<Body>(body));
}

// The handler of the profile attribute, proxy and device functions.
template <class Body>
int translatedGuard(Body &&body) noexcept {
    try {
        return body();
    } catch (...) {
        return orvTranslateCurrentException();
    }
}

bool validProfile(const OrvProfile *profile) { return profile && profile->isValid(); }

int storeFlagSource(int flag) { return flag ? 1 : 0; }

}  // namespace

OrvProfile *orvCreateProfileAPI(int kind) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> OrvProfile * {
        try {
            switch (kind) {
            case ORVPROFILE_PKCS12:
            case ORVPROFILE_TIRVA23:
            case ORVPROFILE_PKCS11:
            case ORVPROFILE_CSP:
            case ORVPROFILE_MEMORY:
            case ORVPROFILE_ZVERA:
            case ORVPROFILE_JPELT: return createProfile(kind).release();
            default: return nullptr;
            }
        } catch (...) {
            return orvTranslateCurrentExceptionToProfile();
        }
    };
    return orvApiTracer.call(body, traceArg("profType", kind));
}

OrvProfile *orvReadProfileAPI(int source, const char *path, const char *name) {
    try {
        return readProfileFromStore(source, path, name).release();
    } catch (const VididException &e) {
        orvStoreLastError(e.what());
    } catch (...) {
    }
    return nullptr;
}

int orvWriteProfileAPI(OrvProfile *profile, int destination, const char *path) {
    return profileGuard([&] {
        if (!validProfile(profile)) return EORV_API_INV_PAR;
        profile->writeProfile(destination, path);
        return ORV_OK;
    });
}

int orvGetProfileIteratorAPI(int source, const char *path, int *count, ProfileIterator **iterator) {
    return profileGuard([&] {
        if (source < 0 || source > 2) return EORV_API_INV_PAR;
        getProfileIterator(source, path, count, iterator);
        return ORV_OK;
    });
}

int orvGetNextProfileAPI(ProfileIterator *iterator, OrvProfile **profile) {
    return profileGuard([&] {
        if (!iterator || !profile) return EORV_API_INV_PAR;
        *profile = iterator->next().release();
        return ORV_OK;
    });
}

int orvGetProfileCountAPI(int storeFlag) {
    try {
        int count = 0;
        getProfileIterator(storeFlagSource(storeFlag), kProfileKey, &count, nullptr);
        return count;
    } catch (...) {
        return 0;
    }
}

OrvProfile *orvGetProfileAPI(int position, int storeFlag) {
    try {
        return getProfileByIndex(storeFlagSource(storeFlag), kProfileKey, position).release();
    } catch (const std::exception &e) {
        orvStoreLastError(e.what());
    } catch (...) {
    }
    return nullptr;
}

OrvProfile *orvGetProfileByNameAPI(const char *name, int storeFlag) {
    try {
        if (!name) return nullptr;
        std::string wanted(name);
        for (char &c : wanted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const int count = orvGetProfileCount(storeFlag);
        for (int position = 0; position < count; ++position) {
            OrvProfile *profile = orvGetProfile(position, storeFlag);
            if (!profile) continue;
            unsigned length = 0;
            if (orvGetProfileAttr(profile, ORVPROFILE_ATTR_NAME, nullptr, &length) > 10) {
                orvDeleteObject(profile);
                return nullptr;
            }
            std::string found(length + 1, '\0');
            if (orvGetProfileAttr(profile, ORVPROFILE_ATTR_NAME, found.data(), &length) > 10) {
                orvDeleteObject(profile);
                return nullptr;
            }
            found.resize(std::strlen(found.c_str()));
            if (found == wanted) return profile;
            orvDeleteObject(profile);
        }
    } catch (const VididException &e) {
        orvStoreLastError(e.what());
    } catch (...) {
    }
    return nullptr;
}

OrvProfile *orvGetProfileFromCtxAPI(ORVctx *context) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> OrvProfile * {
        return context ? context->cfgManager.currentProfile() : nullptr;
    };
    return orvApiTracer.call(body, traceArg("orvCtx", traceAsData(context)));
}

int orvGetProfileAttrAPI(OrvProfile *profile, int type, void *buffer, unsigned *length) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
        return translatedGuard([&] {
            if (!validProfile(profile)) return EORV_API_INV_PAR;
            switch (profile->getAttr(type, buffer, length)) {
            case CE_OK: return ORV_OK;
            case CE_BAD_PARAM: return EORV_API_INV_PAR;
            case CE_BUFFER_TOO_SHORT: return EORV_BUFF_TO_SHORT;
            case CE_DEFAULT_VALUE: return EORV_ATTR_HAS_DEFAULT_VALUE;
            case CE_NO_VALUE: return EORV_ATTR_HAS_NO_VALUE;
            default: VIDID_UNIT_ASSERT_TEXT(false, "getAttr result");
            }
            return EORV_INTERNAL_ERROR;
        });
    };
    return orvApiTracer.call(body, traceArg("profile", traceAsData(profile)), traceArg("type", type), traceArg("buff", traceAsData(buffer)), traceArg("buffLen", length));
}

int orvSetProfileAttrAPI(OrvProfile *profile, int type, const void *buffer, int length) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
        return translatedGuard([&] {
            if (!validProfile(profile)) return EORV_API_INV_PAR;
            return profile->setAttr(type, buffer, length) == CE_OK ? ORV_OK : EORV_API_INV_PAR;
        });
    };
    return orvApiTracer.call(body, traceArg("profile", profile), traceArg("type", type), traceArg("buff", traceAsAttributeValue(type, buffer, length)), traceArg("bufflen", length));
}

int orvAddServerAPI(OrvProfile *profile, int type, DistinguishedName *caName, const char *name, const char *url,
                    const char *login, const char *password) {
    return profileGuard([&] {
        if (!validProfile(profile) || !name || !url) return EORV_API_INV_PAR;
        ServerEntry entry;
        entry.url = url;
        entry.name = name;
        if (login) entry.user = login;
        if (password) entry.password = password;
        if (caName) distinguishedNameToString(caName, entry.caDn);
        entry.type = type;
        entry.periodSeconds = defaultPeriodSeconds(type);
        entry.caDnUtf8 = 1;
        profile->addSrv(entry);
        return ORV_OK;
    });
}

int orvDelServerAPI(OrvProfile *profile, const char *name) {
    return profileGuard([&] {
        if (!validProfile(profile) || !name) return EORV_API_INV_PAR;
        profile->delSrv(name);
        return ORV_OK;
    });
}

int orvGetServerByNameAPI(OrvProfile *profile, const char *name, char **url, char **login, char **password) {
    return profileGuard([&] {
        if (!validProfile(profile) || !name) return EORV_API_INV_PAR;
        ServerEntry entry;
        if (!profile->getSrvByName(name, entry)) return EORV_SRV_NOT_FND;
        copyTextOut(url, entry.url);
        copyTextOut(login, entry.user);
        copyTextOut(password, entry.password);
        return ORV_OK;
    });
}

int orvAddProxyAPI(OrvProfile *profile, const char *address, int port, const char *user, const char *password) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
        return translatedGuard([&] {
            if (!validProfile(profile) || !address) return EORV_API_INV_PAR;
            profile->setProxy(address, port, user, password);
            return ORV_OK;
        });
    };
    return orvApiTracer.call(body, traceArg("profile", profile), traceArg("proxyAddr", address), traceArg("proxyPort", port), traceArg("proxyUser", user), traceArg("proxyPass", traceAsPassword(password)));
}

int orvGetProxyAPI(OrvProfile *profile, char **address, int *port, char **user, char **password,
                   std::uint8_t *useSystem) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
        return translatedGuard([&] {
            if (!validProfile(profile)) return EORV_API_INV_PAR;
            std::string a, u, p;
            std::int32_t n = 0;
            bool system = false;
            profile->getProxy(a, n, u, p, system);
            copyTextOut(address, a);
            if (port) *port = n;
            copyTextOut(user, u);
            copyTextOut(password, p);
            if (useSystem) *useSystem = system ? 1 : 0;
            laSecureZero(p.data(), p.size());
            return ORV_OK;
        });
    };
    return orvApiTracer.call(body, traceArg("profile", traceAsData(profile)), traceArg("proxyAddr", address), traceArg("proxyPort", traceAsData(port)), traceArg("proxyUser", user), traceArg("proxyPass", password), traceArg("useProxyFromSystemSettings", useSystem));
}

int orvGetProxyForUrlAPIImpl(OrvProfile *profile, const char *url, char **address, int *port, char **user,
                             char **password) {
    return translatedGuard([&] {
        if (!validProfile(profile) || !url) return EORV_API_INV_PAR;
        std::string a, u, p;
        std::int32_t n = 0;
        profile->getProxyForUrl(url, a, n, u, p);
        copyTextOut(address, a);
        if (port) *port = n;
        copyTextOut(user, u);
        copyTextOut(password, p);
        laSecureZero(p.data(), p.size());
        return ORV_OK;
    });
}

int orvSetUseSystemProxySettingsAPI(OrvProfile *profile, int use) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
        return translatedGuard([&] {
            if (!validProfile(profile)) return EORV_API_INV_PAR;
            profile->setUseSystemProxySettings(use != 0);
            return ORV_OK;
        });
    };
    return orvApiTracer.call(body, traceArg("profile", profile), traceArg("useProxyFromSystemSettings", use));
}

int orvSetJPeltConfigurationAPI(OrvProfile *profile, const char *address, const char *sealId, const char *user) {
    return profileGuard([&] {
        if (!validProfile(profile)) return EORV_API_INV_PAR;
        profile->setJPeltConfiguration(address, sealId, user);
        return ORV_OK;
    });
}

int orvGetJPeltConfigurationAPI(OrvProfile *profile, char **address, char **sealId, char **user) {
    return profileGuard([&] {
        if (!validProfile(profile)) return EORV_API_INV_PAR;
        std::string a, s, u;
        profile->getJPeltConfiguration(a, s, u);
        if (a.empty()) return EORV_NO_JPELT_CONFIG;
        copyTextOut(address, a);
        copyTextOut(sealId, s);
        copyTextOut(user, u);
        return ORV_OK;
    });
}

int orvDeleteJPeltConfigurationAPI(OrvProfile *profile) {
    return profileGuard([&] {
        if (!validProfile(profile)) return EORV_API_INV_PAR;
        profile->deleteJPeltConfiguration();
        return ORV_OK;
    });
}

int orvSetConfigPkcsLibAPI(ORVctx *context, const char *path) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
        return translatedGuard([&] {
            if (!path) return EORV_API_INV_PAR;
            if (const int check = orvCheckCtx(context)) return check;
            context->cfgManager.setPkcs11Library(path);
            return ORV_OK;
        });
    };
    return orvApiTracer.call(body, traceArg("orvCtx", context), traceArg("pkcs11LibPath", path));
}

int orvReloadDeviceAPI(ORVctx *context) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
        return translatedGuard([&] {
            if (const int check = orvCheckCtx(context)) return check;
            return context->keyManager.initDevice();
        });
    };
    return orvApiTracer.call(body, traceArg("orvCtx", context));
}
