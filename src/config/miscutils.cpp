#include "src/config/miscutils.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <vector>

#include "labasic/lasecure.h"
#include "libasn/asnobjid.h"
#include "libutils/src/hexcodec.h"
#include "libutils/src/sysmessage.h"
#include "libutils/src/vidid.h"
#include "libx509/attrvalue.h"
#include "libx509/dn.h"
#include "src/base/endb_exception.h"
#include "src/config/srvdsc.h"
#include "src/core/dnutils.h"
#include "src/core/reportstream.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/miscutils.cpp";
}  // namespace

namespace {

void reportText(ReportStream *report, const std::string &text) {
    if (report) *report << text.c_str();
}

}  // namespace

bool analyseURI(const std::string &uri, std::string &scheme, std::string &host, bool &hasPort, std::int32_t &port,
                std::string &path, bool &hasUser, std::string &user, std::string &password, ReportStream *report) {
    const std::size_t sep = uri.find("://");
    if (sep == std::string::npos) {
        reportText(report, "analyseURI: niepoprawny format URI");
        return false;
    }
    scheme = uri.substr(0, sep);
    std::string rest = uri.substr(sep + 3);
    const std::size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    path = slash == std::string::npos ? std::string() : rest.substr(slash + 1);

    const std::size_t at = authority.find('@');
    if (at != std::string::npos) {
        hasUser = true;
        const std::string info = authority.substr(0, at);
        const std::size_t colon = info.find(':');
        user = info.substr(0, colon);
        password = colon == std::string::npos ? std::string() : info.substr(colon + 1);
        authority = authority.substr(at + 1);
    } else {
        hasUser = false;
        user.clear();
        password.clear();
    }

    const std::size_t colon = authority.find(':');
    if (colon == std::string::npos) {
        hasPort = false;
        port = 0;
        host = authority;
        return true;
    }
    const std::string portText = authority.substr(colon + 1);
    std::istringstream in(portText);
    std::int32_t number = 0;
    // A port outside 1 to 65535 is refused as an unreadable one.
    if (!(in >> number) || number < 1 || number > 65535) {
        reportText(report, "analyseURI: niepoprawny format URI - nieparsowalny port serwera: " + portText);
        return false;
    }
    hasPort = true;
    port = number;
    host = authority.substr(0, colon);
    return true;
}

std::string joinPath(const std::string &directory, const std::string &name) {
    if (directory.empty()) return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

std::string toBackslashes(const std::string &text) {
    std::string out = text;
    for (char &c : out)
        if (c == '/') c = '\\';
    return out;
}

std::string xmlEscaped(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::int32_t osCodeOf(const OsVersionBlock &v, int processorArchitecture, bool serverR2) {
    const bool workstation = v.productType == kWorkstation;
    if (v.platform == kPlatform9x) {
        if (v.major != 4) return 0;
        switch (v.minor) {
        case 0: return 2;
        case 10: return 3;
        case 90: return 4;
        default: return 0;
        }
    }
    if (v.platform != kPlatformNT) return 0;
    if (v.major <= 4) return 1;
    if (v.major == 5) {
        switch (v.minor) {
        case 0: return 5;
        case 1: return 6;
        case 2:
            if (serverR2) return 8;
            if (workstation && processorArchitecture == kArchitectureAmd64) return 9;
            return 7;
        default: return 0;
        }
    }
    if (v.major == 6) {
        switch (v.minor) {
        case 0: return workstation ? 10 : 12;
        case 1: return workstation ? 11 : 13;
        case 2: return workstation ? 14 : 16;
        case 3: return workstation ? 15 : 17;
        default: return 0;
        }
    }
    if (v.major == 10 && v.minor == 0) return workstation ? 18 : 19;
    return 0;
}

const OsVersionInfo &getOsVersionInfo() {
    static const OsVersionInfo info = [] {
        OsVersionInfo record;
        record.version.size = sizeof(OsVersionBlock);
        record.version.platform = kPlatformNT;
        record.version.major = 10;
        record.version.minor = 0;
        record.version.productType = kWorkstation;
        record.osCode = osCodeOf(record.version, kArchitectureAmd64, false);
        return record;
    }();
    return info;
}

std::string systemMessageText(std::int32_t code) {
    char buffer[512];
    const char *text = formatSystemMessage(code, buffer, sizeof buffer);
    return text ? std::string(text) : std::string();
}

void bytesToHex(const void *bytes, std::int32_t count, std::string &out) {
    if (count <= 0) return;
    binaryToHexString(bytes, count, nullptr, out);
}

std::string CodeTextMap::lookup(std::int32_t code) const {
    const auto found = map_.find(code);
    return found == map_.end() ? std::string() : found->second;
}

void throwMissingConfigParameter(const std::string &name) {
    throw EnDb_Exception("Brak parametru konfiguracyjnego: " + name);
}

void initLdapSearchServer(SrvDsc &server, int kind, DistinguishedName *name) {
    server.type = kind;
    server.clearCaName();
    server.name.clear();
    server.host.clear();
    server.user.clear();
    laSecureWipe(server.password);
    server.path.clear();
    server.protocol = 5;
    server.port = 389;
    server.scope = 0;
    server.rootDn = "c=PL";
    if (name) {
        const ASNobjectId countryName("2.5.4.6");
        if (AttributeValue *country = name->findAttribute(countryName)) {
            int length = 3 * country->value.lenOfBody() + 1;
            std::vector<char> text(static_cast<std::size_t>(length));
            int code = 0;
            int flags = 0;
            if (avaValueToText(*country, &code, text.data(), &length, &flags) == DN_OK)
                server.rootDn = "c=" + std::string(text.data());
            laSecureZero(text.data(), text.size());
        }
    }
    if (kind == 1) {
        server.attributes = {"userCertificate", "cACertificate"};
        server.filter = "(|(cn=$cn)(sn=$sn)(mail=$mail))";
    } else if (kind == 2) {
        server.attributes = {"authorityRevocationList", "certificateRevocationList"};
        server.filter = "(|(cn=$cn)(o=$o)(ou=$ou))";
    } else {
        VIDID_UNIT_ASSERT(kind == 1 || kind == 2);
    }
}
