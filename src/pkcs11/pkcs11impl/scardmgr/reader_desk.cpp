/*
 * Loads the enabled reader subsystems and keeps the reader records in step with the readers the
 * system reports. InitReaderSubsystems sets the enabled list and loads the libraries through which
 * RefreshReaderList then lists and creates readers. For a listed name without a reader object, the
 * refresh creates one and hands it to ApplyReaderConfig, which merges the allow list, the best
 * configuration entry and model defaults before it initialises the reader. Trouble with a single
 * reader is logged and may flag its record, but does not change the status returned.
 */
#include "src/pkcs11/pkcs11impl/scardmgr/reader_desk.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_pcsc.h"
#include "libsmartcard/sc_reader.h"
#include "libsmartcard/sc_simreader.h"
#include "src/pkcs11/pkcs11impl/scardmgr/card_result.h"
#include "src/pkcs11/pkcs11impl/scardmgr/pkcs15_log.h"
#include "src/pkcs11/pkcs11impl/token/wildcard.h"

namespace {

constexpr const char *kInitName = "STokenDesk::InitReaderSubsystems";
constexpr const char *kRefreshName = "STokenDesk::RefreshReaderList";

// Reader settings flags.
constexpr std::uint32_t kDisableT0 = 0x100;
constexpr std::uint32_t kReconnectOnProtoFail = 0x1000;
constexpr std::uint32_t kResetOnProtoFail = 0x4000;
constexpr std::uint32_t kFallbackToDefaultProtocol = 0x10000;

// Reader listing scopes.
constexpr std::uint32_t kScopeDefault = 0;
constexpr std::uint32_t kScopeUser = SC_CONNECT_SCOPE_USER;
constexpr std::uint32_t kScopeSystem = SC_CONNECT_SCOPE_SYSTEM;

bool containsIgnoringCase(const char *text, const char *part)
{
    const std::string haystack(text);
    const std::size_t n = std::strlen(part);
    auto same = [](char a, char b) {
        // The casts matter for bytes above 7F: tolower does not accept the negative values a
        // signed char would give.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    return std::search(haystack.begin(), haystack.end(), part, part + n, same) != haystack.end();
}

bool contains(const char *text, const char *part)
{
    return std::strstr(text, part) != nullptr;
}

std::vector<std::string> splitMultiString(const char *list)
{
    std::vector<std::string> names;
    // Each name ends with a zero byte and an empty name ends the list: "A", "B", "" gives A and B.
    // A null list gives no names, and no name in the result is empty.
    for (const char *at = list; at && *at; at += std::strlen(at) + 1) names.emplace_back(at);
    return names;
}

const char *orText(const char *text, const char *fallback)
{
    return text ? text : fallback;
}

} // namespace

std::uint16_t CardOptionsOf(std::uint32_t pkcs15Options)
{
    struct Bit {
        std::uint32_t from;
        std::uint16_t to;
    };
    // Pairs of option bit and card bit: 0x1800 has bits 11 and 12 set and gives 0x20 | 0x1 = 0x21.
    // Bits outside the table are dropped.
    static constexpr Bit kBits[] = {{1u << 12, 0x1}, {1u << 13, 0x2}, {1u << 14, 0x8}, {1u << 15, 0x10},
                                    {1u << 11, 0x20}};
    std::uint16_t bits = 0;
    for (const Bit &bit : kBits)
        if (pkcs15Options & bit.from) bits |= bit.to;
    return bits;
}

void SetReaderSendLimit(std::uint16_t &limit, std::uint32_t value)
{
    // Zero selects the maximum of 255 and larger values are cut to it; 254 stays.
    limit = static_cast<std::uint16_t>(value == 0 || value >= 256 ? 255 : value);
}

void SetReaderReceiveLimit(std::uint16_t &limit, std::uint32_t value)
{
    // The maximum is one higher than for sending: 256 is kept, and both 0 and 300 become 256.
    limit = static_cast<std::uint16_t>(value == 0 || value > 256 ? 256 : value);
}

void ApplyReaderModelDefaults(const char *readerName, SCReaderConfig &settings)
{
    // At most one model branch applies. It overwrites limits already in the settings, but adds its
    // option bits to those present.
    if (!readerName) return;
    if (contains(readerName, "Pacomp") &&
        (containsIgnoringCase(readerName, "USB") || contains(readerName, "trvsck"))) {
        SetReaderReceiveLimit(settings.t0ReceiveLimit, 255);
    } else if (containsIgnoringCase(readerName, "Digilab") && containsIgnoringCase(readerName, "DSCR-101")) {
        // The system counts as a version above 5.0.
        SetReaderSendLimit(settings.t0SendLimit, 254);
        SetReaderReceiveLimit(settings.t0ReceiveLimit, 250);
    } else if (containsIgnoringCase(readerName, "ARYGON CNT Reader")) {
        settings.options |= kDisableT0 | kReconnectOnProtoFail | kResetOnProtoFail | kFallbackToDefaultProtocol;
    }
}

SCReaderConfig *FindReaderConfigFor(const STokenDesk &desk, const char *readerName)
{
    SCReaderConfig *best = nullptr;
    // A negative score means no match. Starting at -1 lets an entry with score 0 win when nothing
    // better is found; without a match the result is null.
    int bestScore = -1;
    for (std::size_t i = 0; i < desk.ReaderConfigCount(); ++i) {
        SCReaderConfig *entry = desk.ReaderConfigAt(i);
        const int score =
            WildcardMatch(readerName, entry->name.c_str(), (entry->flags & SC_READER_CFG_IGNORE_CASE) != 0);
        // The strict comparison keeps the earlier of two entries with equal scores.
        if (score > bestScore) {
            bestScore = score;
            best = entry;
        }
    }
    return best;
}

ScStatus ApplyReaderConfig(STokenDesk &desk, SCReader &reader)
{
    const char *name = reader.GetName();
    bool explicitlyAllowed = false;
    TextStringList &allowed = desk.AllowedReaders();
    if (!allowed.IsEmpty()) {
        int score = -1;
        // The first pattern that matches decides, even if a later one would score higher, so the
        // order of the list matters. An empty list lets all readers through.
        for (ListPosition pos = allowed.GetHeadPosition(); pos && score < 0;) {
            const char *pattern = allowed.GetNext(pos);
            score = WildcardMatch(name, pattern, false);
        }
        if (score < 0) return SC_E_PKCS15_IGNORE_READER;
        explicitlyAllowed = score > 0;
    }
    SCReaderConfig settings;
    const SCReaderConfig *entry = FindReaderConfigFor(desk, name);
    if (entry) {
        // A positive score in the allow list overrides the disabled flag; a score of 0 admits the
        // reader but leaves the flag in force.
        if (!explicitlyAllowed && (entry->flags & SC_READER_CFG_DISABLED)) return SC_E_PKCS15_IGNORE_READER;
        // Working on a copy keeps the model defaults below out of the desk's entry, which may
        // match other readers too.
        settings = *entry;
    }
    // An entry matched with a positive score is specific enough to stand alone; model defaults
    // would overwrite its limits.
    if (!entry || WildcardMatch(name, entry->name.c_str(), false) == 0) ApplyReaderModelDefaults(name, settings);
    // Options and limits go in before Init, so the reader is initialised with them.
    reader.SetOptions(settings.options);
    reader.SetLimits(settings.t0SendLimit, settings.t0ReceiveLimit, settings.t1SendLimit, settings.t1ReceiveLimit);
    return reader.Init(0);
}

void SCardReaderDesk::applyTraceSwitches() const
{
    setPcscTrace((options() & kPkcs15PcscTrace) != 0);
    setTrebunTrace((options() & kPkcs15TrebunTrace) != 0);
}

ScStatus SCardReaderDesk::InitReaderSubsystems()
{
    // Strict start turns a failed library load into a failed call. Otherwise the failure is logged
    // and the work goes on, so a missing PC/SC library does not keep the simulator from loading. A
    // bad subsystem list or memory shortage fails in both modes.
    const bool strict = (options() & kPkcs15StrictStart) != 0;
    applyTraceSwitches();
    setCardOptions(CardOptionsOf(options()));
    // Unloading first lets a repeated call apply changed library settings from the beginning.
    unloadReaderSubsystems();
    const char *enabled = m_desk.GetEnabledReaderSubsystems();
    if (!setReaderSubsystems(enabled)) {
        Pkcs15Log(SC_E_PKCS15_BAD_READER_SUBSYSTEM,
                  "%s: niepoprawnie ustawiona lista aktywnych podsystemów czytników kart: %s", kInitName,
                  orText(enabled, "<null>"));
        return SC_E_PKCS15_BAD_READER_SUBSYSTEM;
    }
    if (isReaderSubsystemEnabled(SC_SUBSYSTEM_PCSC)) {
        const char *library = m_desk.GetPcscLibrary();
        const ScStatus status = SCReaderPcsc::LoadPcscFunctions(library);
        if (status != SC_OK) {
            Pkcs15Log(status, "%s: Błąd przy wczytywaniu biblioteki PC/SC '%s': %s", kInitName,
                      orText(library, "<default>"), getPcscLoadError());
            if (strict) return status;
        }
    }
    if (!isReaderSubsystemEnabled(SC_SUBSYSTEM_SIMULATOR)) return SC_OK;
    const char *option = m_desk.GetTrebunLibrary();
    std::string path;
    std::string prefix;
    bool hasPrefix = false;
    try {
        if (option) {
            path = option;
            // The last semicolon separates path and prefix: "a;b;c" gives the path "a;b" and the
            // prefix "c".
            const std::size_t cut = path.rfind(';');
            if (cut != std::string::npos) {
                prefix = path.substr(cut + 1);
                path.erase(cut);
                // Tells an empty prefix from none: "lib;" passes an empty string on, "lib" passes
                // null.
                hasPrefix = true;
            }
        }
    } catch (const std::bad_alloc &) {
        Pkcs15Log(SC_E_NO_MEMORY, "%s: Błąd przy wczytywaniu biblioteki Trebun: %s", kInitName, option);
        return SC_E_NO_MEMORY;
    }
    const ScStatus status =
        SCReaderTrebun::LoadTrebunFunctions(option ? path.c_str() : nullptr, hasPrefix ? prefix.c_str() : nullptr);
    if (status != SC_OK) {
        Pkcs15Log(status, "%s: Błąd przy wczytywaniu biblioteki Trebun '%s': %s", kInitName,
                  orText(option, "<default>"), getTrebunLoadError());
        if (strict) return status;
    }
    return SC_OK;
}

void SCardReaderDesk::ReleaseReaderSubsystems()
{
    unloadReaderSubsystems();
}

ScStatus SCardReaderDesk::RefreshReaderList(SCReaderInfoList &readers)
{
    applyTraceSwitches();
    struct Listing {
        std::uint32_t scope;
        const char *label;
    };
    static constexpr Listing kListings[] = {{kScopeDefault, "default"}, {kScopeSystem, "system"}, {kScopeUser, "user"}};
    std::unique_ptr<char[]> list;
    ScStatus status = SC_OK;
    // Remembers the scope tried last, which the log lines name and new readers are created with.
    const Listing *used = kListings;
    for (const Listing &listing : kListings) {
        used = &listing;
        status = listAllReaders(list, listing.scope);
        const bool empty = status == SC_OK && (!list || !*list.get());
        // The next scope is tried when the subsystem is not running or lists no readers; any other
        // error ends the search at once.
        if (status != SC_E_READER_SUBSYSTEM_NOT_RUNNING && !empty) break;
        // Nothing follows the last scope, so its status stands, even if an earlier scope answered
        // with an empty list.
        if (&listing == &kListings[2]) break;
        Pkcs15Log(status, "%s: %s%s connection", kRefreshName, empty ? "No readers for " : "error for ",
                  listing.label);
    }
    if (status < 0) {
        // Strict start returns before a record is touched. Otherwise the failure counts as an
        // empty list, and the last loop disables all records.
        if (options() & kPkcs15StrictStart) {
            Pkcs15Log(status, "%s: Failed to get reader list for %s connection", kRefreshName, used->label);
            return status;
        }
        list.reset();
        status = SC_OK;
    }
    applyTraceSwitches();
    const std::vector<std::string> names = splitMultiString(list.get());
    if (names.empty()) Pkcs15Log(SC_OK, "%s: No readers found for %s connection.", kRefreshName, used->label);

    for (const std::string &name : names) {
        // A record may exist without a reader object; creation is then tried again whenever the
        // name is listed.
        SCReaderInfo *record = FindReaderInfoByName(readers, name.c_str());
        SCReader *reader = record ? record->Reader() : nullptr;
        // A reader that is listed again returns to use with the object it had; RI_IGNORED is not
        // cleared here.
        if (reader && record->TestFlags(RI_DISABLED)) record->SetFlag(false, RI_DISABLED);
        std::uint32_t mark = 0;
        if (!reader) {
            std::unique_ptr<SCReader> created;
            const ScStatus made = createReaderByName(name.c_str(), created, used->scope);
            if (made != SC_OK || !created) {
                char buffer[64];
                Pkcs15Log(made, "%s: Failed to create reader context for '%s' (error %s), reader ignored",
                          kRefreshName, name.c_str(), ScErrorText(made, buffer, sizeof buffer));
                // A name without a record gets none here, so a later refresh starts over with it.
                if (record) record->SetFlag(true, RI_DISABLED);
                continue;
            }
            const ScStatus applied = ApplyReaderConfig(m_desk, *created);
            if (applied == SC_E_PKCS15_IGNORE_READER) {
                Pkcs15Log(applied, "%s: Reader %s configured to ignore", kRefreshName, name.c_str());
                // An ignored or disabled reader still goes into a record with its object, so the
                // next refresh finds it there and does not configure it again.
                mark = RI_IGNORED;
            } else if (applied == SC_E_READER_NOT_AVAILABLE || applied == SC_E_READER_NOT_FOUND) {
                Pkcs15Log(applied, "%s: Failed to initialize reader %s, disabling", kRefreshName, name.c_str());
                mark = RI_DISABLED;
            } else if (applied < 0) {
                Pkcs15Log(applied, "%s: Failed to initialize reader %s, keeping unconfigured", kRefreshName,
                          name.c_str());
            }
            // Ownership leaves the unique_ptr here and rests with the raw pointer until SetReader;
            // the one early exit in between deletes the reader.
            reader = created.release();
        }
        if (!record) {
            record = AddReaderInfo(readers, name.c_str());
            if (!record) {
                // Only an owned reader of no record is left to free.
                delete reader;
                continue;
            }
            Pkcs15Log(SC_OK, "%s: Adding reader information for %s for tracking", kRefreshName, name.c_str());
        }
        record->SetReader(reader);
        if (mark) record->SetFlag(true, mark);
    }

    for (ListPosition pos = readers.GetHeadPosition(); pos;) {
        SCReaderInfo *record = readers.GetNext(pos);
        // An unnamed record is compared as an empty name, which splitMultiString never yields, so
        // it is disabled.
        const char *recordName = record->Name() ? record->Name() : "";
        if (std::find(names.begin(), names.end(), recordName) != names.end()) continue;
        Pkcs15Log(SC_OK, "%s: Reader %s not found in system - disabling it", kRefreshName, recordName);
        // The record is kept in the list, so its reader can be enabled again when the name comes
        // back.
        record->SetFlag(true, RI_DISABLED);
    }
    return status;
}
