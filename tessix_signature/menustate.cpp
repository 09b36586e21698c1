#include "tessix_signature/menustate.h"

#include <algorithm>
#include <array>

#include <sys/stat.h>

namespace orvalis::launcher {

namespace {

constexpr MenuEntry kSeparator{-1, nullptr, nullptr};

constexpr const char *kVerify = "&Weryfikuj";
constexpr const char *kSign = "&Podpisz";
constexpr const char *kTimestamp = "&Oznakuj czasem";
constexpr const char *kAttributes = "&Pokaż atrybuty podpisu";
constexpr const char *kDocument = "&Pokaż podpisany dokument";
constexpr const char *kCounterSign = "&Dodaj kontrasygnatę";

constexpr const char *kVerifySwitch = "-d";
constexpr const char *kTimestampSwitch = "-t";
constexpr const char *kAttributesSwitch = "-z";
constexpr const char *kDocumentSwitch = "-x";
constexpr const char *kCounterSignSwitch = "-c";

constexpr std::array kState0{MenuEntry{0, kVerify, kVerifySwitch},         kSeparator,
                             MenuEntry{1, kTimestamp, kTimestampSwitch},   kSeparator,
                             MenuEntry{2, kAttributes, kAttributesSwitch}, MenuEntry{3, kDocument, kDocumentSwitch},
                             kSeparator,                                   MenuEntry{4, kCounterSign, kCounterSignSwitch}};
constexpr std::array kState1{MenuEntry{0, kSign, nullptr}};
constexpr std::array kState2{MenuEntry{0, kVerify, kVerifySwitch}, MenuEntry{1, kSign, nullptr}};
constexpr std::array kState3{MenuEntry{0, kSign, nullptr},
                             kSeparator,
                             MenuEntry{1, kVerify, kVerifySwitch},
                             kSeparator,
                             MenuEntry{2, kTimestamp, kTimestampSwitch},
                             kSeparator,
                             MenuEntry{3, kAttributes, kAttributesSwitch},
                             MenuEntry{4, kDocument, kDocumentSwitch}};
constexpr std::array kState5{MenuEntry{0, kVerify, kVerifySwitch}, kSeparator, MenuEntry{1, kSign, nullptr},
                             MenuEntry{2, kTimestamp, kTimestampSwitch}};
constexpr std::array kState6{MenuEntry{0, kVerify, kVerifySwitch}, kSeparator,
                             MenuEntry{1, kAttributes, kAttributesSwitch}, MenuEntry{2, kDocument, kDocumentSwitch}};
constexpr std::array kState7{MenuEntry{0, kSign, nullptr},
                             kSeparator,
                             MenuEntry{1, kVerify, kVerifySwitch},
                             kSeparator,
                             MenuEntry{2, kTimestamp, kTimestampSwitch},
                             kSeparator,
                             MenuEntry{3, kAttributes, kAttributesSwitch},
                             MenuEntry{4, kDocument, kDocumentSwitch},
                             kSeparator,
                             MenuEntry{5, kCounterSign, kCounterSignSwitch}};

constexpr std::array<std::string_view, 5> kSignatureExtensions{".pdf", ".sig", ".signpro", ".xades", ".sdoc"};

}  // namespace

std::span<const MenuEntry> menuEntries(int state) {
    switch (state) {
    case 0: return kState0;
    case 1: return kState1;
    case 2: return kState2;
    case 3: return kState3;
    case 5: return kState5;
    case 6: return kState6;
    case 7: return kState7;
    default: return {};
    }
}

UINT menuCommandCount(int state) {
    const auto entries = menuEntries(state);
    return static_cast<UINT>(std::count_if(entries.begin(), entries.end(), [](const MenuEntry &e) { return e.offset >= 0; }));
}

const MenuEntry *menuCommand(int state, UINT offset) {
    for (const MenuEntry &entry : menuEntries(state))
        if (entry.offset >= 0 && static_cast<UINT>(entry.offset) == offset) return &entry;
    return nullptr;
}

std::string pathExtension(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    std::string extension(dot == std::string_view::npos ? path : path.substr(dot));
    for (char &c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

bool countsAsFolder(const std::string &path) {
    struct stat info{};
    return ::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode);
}

int menuStateFor(const std::vector<std::string> &paths) {
    bool anyInSet = false, anyOutsideSet = false, allPdf = true, anyXades = false, anyXml = false,
         anyAsics = false, anyFolder = false;
    for (const std::string &path : paths) {
        const std::string extension = pathExtension(path);
        const bool inSet = std::find(kSignatureExtensions.begin(), kSignatureExtensions.end(), extension) !=
                           kSignatureExtensions.end();
        anyInSet |= inSet;
        anyOutsideSet |= !inSet;
        allPdf &= extension == ".pdf";
        anyXades |= extension == ".xades";
        anyXml |= extension == ".xml";
        anyAsics |= extension == ".asics";
        anyFolder |= countsAsFolder(path);
    }
    int state = anyOutsideSet ? 1 : 0;
    if (anyOutsideSet && anyInSet) state = 2;
    if (anyFolder) state = 2;
    if (allPdf) state = 3;
    if (anyXades) state = 7;
    if (anyXml) state = 5;
    if (anyAsics) state = 6;
    return state;
}

}  // namespace orvalis::launcher
