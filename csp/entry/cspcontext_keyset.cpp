// Key containers made and removed by a provider context: the card chosen
// for a new container, the container recorded in the card's container list,
// and a container deleted with its keys and certificates.

#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "csp/device/ckrdescription.h"
#include "csp/device/csptrace.h"
#include "csp/entry/cspcontext.h"
#include "csp/entry/cspdialogfront.h"
#include "csp/entry/cspnames.h"
#include "labasic/lasecure.h"
#include "src/TokenDesk/seededrandom.h"

namespace csp {

using namespace orvalis::platform;

namespace {

// The card has no room for another object.
constexpr DWORD kNoPlaceForNewToken = 0x80090023;

constexpr const char *kCreatePrompt = "Po podaniu PIN-u aplikacja utworzy nowy kontener dla kluczy na karcie.";
constexpr const char *kDeletePrompt =
    "Po podaniu PIN-u aplikacja usunie kontener razem z kluczami i certyfikatami z karty.";
constexpr const char *kSavePrompt = "Po podaniu PIN-u aplikacja zapisze na karcie listę kontenerów.";
constexpr const char *kDefaultQuestion =
    "Kontener jest domyślnym kontenerem karty. Czy na pewno usunąć jego klucze i certyfikaty z karty?";

void failWith(const char *fn, DWORD code, const std::string &text) {
    logMessage(kLogError, fn, "%s: %s", errorName(code).c_str(), text.c_str());
    setCspLastError(code);
}

void failDevice(const char *fn, int result, const std::string &text) {
    reportDeviceError(result, fn, text.c_str(), kLogError);
}

// The container of `list` named exactly `name`; null for none.
CspContainerInfo *namedContainer(const CspContainerInfoList &list, const std::string &name) {
    for (const auto &c : list) {
        const char *own = c->getName();
        if (own != nullptr && name == own) return c.get();
    }
    return nullptr;
}

// The card's default container before a change of its list stays the
// default in `copy`, the list to be written: it alone carries the default
// flag, and when it is known only from the token's objects and another
// container is being saved, it is registered too (the registered containers
// would come before it otherwise).
void keepCardDefault(CspContainerInfoList &before, CspContainerInfoList &copy, std::uint32_t i,
                     const CspContainerInfo *saved) {
    CspContainerInfo *was = before.findDefaultContainer(nullptr, static_cast<int>(i));
    const char *name = was != nullptr ? was->getName() : nullptr;
    CspContainerInfo *kept = name != nullptr ? namedContainer(copy, name) : nullptr;
    for (const auto &c : copy) c->setDefault(c.get() == kept);
    if (kept != nullptr && saved != nullptr && kept != saved &&
        !(kept->getOrigin() & (kOriginDataObject | kOriginNew)))
        kept->setOrigin(kOriginDataObject, true);
}

// A slot whose card answers: token present, a session, readable token
// information of a token the module knows.
bool cardAnswers(PKCS11Device &device, std::uint32_t i) {
    CK_SLOT_INFO slot{};
    if (device.getSlotInfo(i, &slot, true) != kP11Ok || !(slot.flags & CKF_TOKEN_PRESENT)) return false;
    const int session = device.ensureSession(i, true);
    if (session == 0) return false;
    CK_TOKEN_INFO token{};
    if (device.getTokenInfo(i, &token, session == 2) != kP11Ok) return false;
    return device.getLastRv() != CKR_TOKEN_NOT_RECOGNIZED;
}

std::string filled(const char *format, const std::string &reader) {
    std::vector<char> text(std::strlen(format) + reader.size() + 1);
    std::snprintf(text.data(), text.size(), format, reader.c_str());
    return text.data();
}

// A new container name: 16 random bytes in the GUID form.
bool randomContainerName(PKCS11Device &device, std::uint32_t i, std::string &out) {
    std::uint8_t bytes[16] = {};
    const bool made = device.generateRandom(i, bytes, sizeof bytes) == kP11Ok ||
                      FillRandomFromSeed(bytes, sizeof bytes, nullptr, 0);
    if (made) formatGuid(bytes, out);
    laSecureZero(bytes, sizeof bytes);
    return made;
}

// The card-selection dialog: kCspDialogOk with the chosen slot,
// kCspDialogCancel, or kCspDialogFailed or kCspDialogNoWindow when no dialog
// can be shown.
int runSelectCard(bool waitForCard, const std::string &prompt, int &slot, unsigned long owner) {
    const CspDialogsTable *dialogs = cspDialogs();
    if (dialogs == nullptr) {
        logMessage(kLogWarn, "CSPcontext::chooseCardSlot", "no card-selection dialog: %s",
                   cspDialogsLastError().c_str());
        return kCspDialogFailed;
    }
    CspSelectCardRequest request;
    request.device = &getPkcs11Device();
    request.prompt = prompt.c_str();
    request.waitForCard = waitForCard;
    request.hotplug = getCspSettings().enablePkcs11Hotplug;
    request.topMost = getCspSettings().displayWindowsTopMost;
    request.owner = owner;
    return cspDialogAnswer(dialogs->selectCard(&request, &slot));
}

// The answer to a yes/no question: kCspDialogOk for yes, kCspDialogCancel
// for no, kCspDialogFailed or kCspDialogNoWindow when it cannot be asked.
int askQuestion(const char *question, unsigned long owner) {
    const CspDialogsTable *dialogs = cspDialogs();
    if (dialogs == nullptr) return kCspDialogFailed;
    return cspDialogAnswer(
        dialogs->askYesNo(question, "KALVEX CSP (x64)", getCspSettings().displayWindowsTopMost, owner));
}

}  // namespace

namespace {

// How a card is chosen: among the cards that answer in the reader named
// (all readers for none), those that `qualifies` takes (all without it).
struct CardChoice {
    const char *fn;
    std::string reader;
    bool mayAsk;              // the dialog may be shown
    bool firstWithoutDialog;  // several cards and no dialog: the first in slot order
    unsigned long owner = 0;  // of the dialog
    std::string choosePrompt;
    std::function<bool(std::uint32_t)> qualifies;
    DWORD noneQualifies = NTE_BAD_KEYSET;  // cards answer, none qualifies
    std::string noneQualifiesText;
};

// The slot of the card chosen, else -1 with the last error set. One
// qualifying card is taken at once; without any card the waiting form is
// shown once; several cards give the choosing form.
int chooseCard(const CardChoice &choice) {
    const char *fn = choice.fn;
    const std::string &reader = choice.reader;
    PKCS11Device &device = getPkcs11Device();
    if (getCspSettings().enablePkcs11Hotplug) device.refreshSlots();
    if (!reader.empty()) {
        bool known = false;
        for (std::uint32_t i = 0; i < device.getSlotCount() && !known; ++i) {
            std::string description;
            known = device.getSlotDescription(i, description) == kP11Ok && description == reader;
        }
        if (!known) {
            failWith(fn, SCARD_E_NO_SMARTCARD, "no reader " + reader);
            return -1;
        }
    }
    bool waited = false;
    for (;;) {
        std::vector<std::uint32_t> cards;
        bool anyCard = false;
        for (std::uint32_t i = 0; i < device.getSlotCount(); ++i) {
            std::string description;
            if (device.getSlotDescription(i, description) != kP11Ok) continue;
            if (!reader.empty() && description != reader) continue;
            if (!cardAnswers(device, i)) continue;
            anyCard = true;
            if (!choice.qualifies || choice.qualifies(i)) cards.push_back(i);
        }
        if (cards.size() == 1) return static_cast<int>(cards.front());
        if (!anyCard) {
            // A card came in while the dialog waited, but not into the reader named.
            if (waited || !choice.mayAsk) {
                failWith(fn, SCARD_E_NO_SMARTCARD, reader.empty() ? "no card" : "no card in reader " + reader);
                return -1;
            }
            int ignored = 0;
            const int answer = runSelectCard(
                true, reader.empty() ? std::string() : filled("Proszę włożyć kartę do czytnika %s", reader), ignored,
                choice.owner);
            if (answer == kCspDialogCancel) {
                failWith(fn, SCARD_W_CANCELLED_BY_USER, "card selection cancelled");
                return -1;
            }
            if (answer != kCspDialogOk) {
                failWith(fn, SCARD_E_NO_SMARTCARD, "no card, and no dialog to wait for one");
                return -1;
            }
            waited = true;
            continue;
        }
        if (cards.empty()) {
            failWith(fn, choice.noneQualifies, choice.noneQualifiesText);
            return -1;
        }
        if (!choice.mayAsk) {
            if (choice.firstWithoutDialog) return static_cast<int>(cards.front());
            failWith(fn, NTE_SILENT_CONTEXT, "several cards to choose from");
            return -1;
        }
        int chosen = -1;
        const int answer = runSelectCard(false, choice.choosePrompt, chosen, choice.owner);
        if (answer == kCspDialogCancel) {
            failWith(fn, SCARD_W_CANCELLED_BY_USER, "card selection cancelled");
            return -1;
        }
        if (answer != kCspDialogOk) {
            if (choice.firstWithoutDialog) return static_cast<int>(cards.front());
            if (cspDialogsNoWindow())
                failWith(fn, NTE_SILENT_CONTEXT, "several cards to choose from, no window for the card selection (" +
                                                     cspDialogsLastError() + ")");
            else
                failWith(fn, NTE_FAIL, "card selection dialogbox failed");
            return -1;
        }
        if (chosen < 0 || static_cast<std::uint32_t>(chosen) >= device.getSlotCount()) {
            failWith(fn, SCARD_E_NO_SMARTCARD, "the chosen card has gone");
            return -1;
        }
        return chosen;
    }
}

}  // namespace

int CSPcontext::chooseCardSlot(DWORD) {
    static const char *const fn = "CSPcontext::chooseCardSlot";
    PKCS11Device &device = getPkcs11Device();
    std::string reader, name;
    splitContainerName(containerName, reader, name);
    CardChoice choice;
    choice.fn = fn;
    choice.reader = reader;
    choice.mayAsk = !isSilent();
    choice.owner = ownerWindow();
    choice.firstWithoutDialog = false;
    choice.choosePrompt =
        reader.empty() ? std::string("Wybierz kartę, na której zostanie utworzony nowy kontener")
                       : filled("Wybierz token w na karcie w czytniku %s, na którym zostanie utworzony nowy kontener",
                                reader);
    const int chosen = chooseCard(choice);
    if (chosen < 0) return -1;
    const int r = device.loadContainerList(static_cast<std::uint32_t>(chosen));
    if (r != kP11Ok) {
        failDevice(fn, r, "cannot read the container list of slot " + std::to_string(chosen));
        return -1;
    }
    logMessage(kLogDebug, fn, "slot %d chosen for a new container", chosen);
    return chosen;
}

bool CSPcontext::readContainer() {
    static const char *const fn = "CSPcontext::readContainer";
    PKCS11Device &device = getPkcs11Device();
    std::string reader, name;
    splitContainerName(containerName, reader, name);
    // The named container of a card's list, or the card's default one.
    auto findIn = [&](std::uint32_t i, CspContainerInfoList &list) -> CspContainerInfo * {
        std::string description;
        device.getSlotDescription(i, description);
        return name.empty() ? list.findDefaultContainer(description.c_str(), static_cast<int>(i))
                            : list.findContainer(name.c_str());
    };
    auto readList = [&](std::uint32_t i, CspContainerInfoList &list) {
        CK_TOKEN_INFO info{};
        return device.getTokenInfo(i, &info, true) == kP11Ok && device.ensureSession(i, true) != 0 &&
               device.readCspContainerList(i, list) == kP11Ok;
    };
    CardChoice choice;
    choice.fn = fn;
    choice.reader = reader;
    // Silent and verify contexts take the first card that holds it.
    choice.mayAsk = !isSilent() && !isVerifyContext();
    choice.owner = ownerWindow();
    choice.firstWithoutDialog = true;
    const std::string which = name.empty() ? std::string("domyślnym kontenerem") : "kontenerem " + name;
    choice.choosePrompt = reader.empty() ? "Wybierz kartę z " + which
                                         : filled("Wybierz token na karcie w czytniku %s", reader) + " z " + which;
    choice.qualifies = [&](std::uint32_t i) {
        CspContainerInfoList list;
        return readList(i, list) && findIn(i, list) != nullptr;
    };
    choice.noneQualifies = NTE_BAD_KEYSET;
    choice.noneQualifiesText = "no card holds container " + name;
    const int chosen = chooseCard(choice);
    if (chosen >= 0) {
        const auto i = static_cast<std::uint32_t>(chosen);
        CspContainerInfoList list;
        CspContainerInfo *found = readList(i, list) ? findIn(i, list) : nullptr;
        if (found != nullptr) {
            container = *found;
            container.setSlotIndex(chosen);
            containerRead = true;
            readTokenInfoValid = device.getTokenInfo(i, &readTokenInfo, false) == kP11Ok;
            logMessage(kLogDebug, fn, "container %s read from slot %d", getContainerName(), chosen);
            return true;
        }
        failWith(fn, NTE_BAD_KEYSET, "the card chosen has no container " + name);
    }
    const DWORD code = getCspLastError();
    logMessage(kLogError, fn, "readContainerInfo failed, LastError: %s (%ld, 0x%08x), PKCS#11 error: %s (0x%08lx)",
               errorName(code).c_str(), static_cast<long>(code), code, ckrDescription(device.getLastRv()),
               static_cast<unsigned long>(device.getLastRv()));
    return false;
}

bool CSPcontext::createContainer() {
    static const char *const fn = "CSPcontext::createContainer";
    PKCS11Device &device = getPkcs11Device();
    const int chosen = chooseCardSlot(flags);
    if (chosen < 0) return false;
    const auto i = static_cast<std::uint32_t>(chosen);
    std::string reader, name;
    splitContainerName(containerName, reader, name);
    const CspContainerInfoList *list = device.getContainerList(i, nullptr);
    if (list == nullptr) {
        failWith(fn, NTE_FAIL, "no active slot !!!");
        return false;
    }
    if (!name.empty() && namedContainer(*list, name) != nullptr) {
        failWith(fn, NTE_EXISTS, "container " + name + " already exists (slot " + std::to_string(chosen) + ")");
        return false;
    }
    // A few draws at most: a token whose generator repeats itself ends here.
    for (int draw = 0; name.empty() || namedContainer(*list, name) != nullptr; ++draw) {
        if (draw == 8 || !randomContainerName(device, i, name)) {
            failWith(fn, NTE_FAIL, "no random bytes for a new container name");
            return false;
        }
    }
    CspContainerInfo made;
    if (const int r = device.setContainerTokenInfo(i, made); r != kP11Ok) {
        failDevice(fn, r, "cannot read the token of slot " + std::to_string(chosen));
        return false;
    }
    made.setName(name.c_str());
    made.setOrigin(kOriginNew, false);
    container = made;
    containerRead = true;
    if (!logIn(kCreatePrompt) || !saveContainer(false)) {
        container = CspContainerInfo();
        containerRead = false;
        return false;
    }
    logMessage(kLogInfo, fn, "container %s created (slot %d)", name.c_str(), chosen);
    return true;
}

bool CSPcontext::saveContainer(bool) {
    static const char *const fn = "CSPcontext::saveContainer";
    PKCS11Device &device = getPkcs11Device();
    if (!containerRead || slot() < 0) {
        failWith(fn, NTE_FAIL, "no active slot !!!");
        return false;
    }
    const auto i = static_cast<std::uint32_t>(slot());
    if (!logIn(kSavePrompt)) return false;
    std::uint32_t state = 0;
    CspContainerInfoList *list = device.getContainerList(i, &state);
    if (list != nullptr && state != 1) {
        if (const int r = device.loadContainerList(i); r != kP11Ok) {
            failDevice(fn, r, "cannot read the container list of slot " + std::to_string(slot()));
            return false;
        }
    }
    // The change goes into a copy: the slot's list takes it only once the
    // card has it.
    CspContainerInfoList copy;
    if (list == nullptr || !CspContainerInfoList::copyContainerList(copy, *list, true)) {
        failWith(fn, NTE_NO_MEMORY, "for new container info");
        return false;
    }
    const char *own = container.getName();
    CspContainerInfo *target = namedContainer(copy, own != nullptr ? own : "");
    const bool isNew = target == nullptr;
    if (isNew && (target = copy.addNew()) == nullptr) {
        failWith(fn, NTE_NO_MEMORY, "for new container info");
        return false;
    }
    *target = container;
    // A container known only from the token's objects is registered now.
    if (!(target->getOrigin() & (kOriginDataObject | kOriginNew))) target->setOrigin(kOriginDataObject, true);
    keepCardDefault(*list, copy, i, target);
    if (const int r = device.writeCspContainerList(i, copy); r != kP11Ok) {
        // The slot keeps the list the card holds; the cached data object is
        // read from the card again.
        if (SlotRecord *record = device.getSlotRecord(i)) {
            record->dataObjectRead = 0;
            record->containersState = 1;
        }
        if (isNew && r == kP11Failed && device.getLastRv() == CKR_DEVICE_MEMORY) {
            logMessage(kLogError, fn, "NTE_NO_PLACE_FOR_NEW_TOKEN: no room on the card for container %s",
                       own != nullptr ? own : "");
            setCspLastError(kNoPlaceForNewToken);
            return false;
        }
        failDevice(fn, r, "cannot write the container list of slot " + std::to_string(slot()));
        return false;
    }
    container.setOrigin(kOriginDataObject, true);
    return true;
}

bool CSPcontext::deleteContainer() {
    static const char *const fn = "CSPcontext::deleteContainer";
    PKCS11Device &device = getPkcs11Device();
    if (!containerRead || slot() < 0) {
        failWith(fn, NTE_FAIL, "no active slot !!!");
        return false;
    }
    const auto i = static_cast<std::uint32_t>(slot());
    const std::string name = container.getName() != nullptr ? container.getName() : "";
    if (!logIn(kDeletePrompt)) return false;
    if (const int r = device.loadContainerList(i); r != kP11Ok) {
        failDevice(fn, r, "cannot read the container list of slot " + std::to_string(slot()));
        return false;
    }
    CspContainerInfoList *list = device.getContainerList(i, nullptr);
    const CspContainerInfo *defaultOne = list->findDefaultContainer(nullptr, static_cast<int>(i));
    const bool isDefault = defaultOne != nullptr && defaultOne == namedContainer(*list, name);

    // The card objects of the container's keys, certificates first. A
    // container without a key entry (known from the token's objects, or
    // registered by its name only) takes its keys from the token first.
    CK_OBJECT_HANDLE ignored = 0;
    auto isKey = [](const CspKeyEntry &e, bool present) {
        const std::uint32_t kind = e.getKind();
        return present && (kind == kEntrySignature || kind == kEntryExchange || kind == kEntryBoth);
    };
    if (!isKey(container.firstEntry, container.hasFirstEntry()) &&
        !isKey(container.secondEntry, container.hasSecondEntry())) {
        const DWORD kept = getCspLastError();
        getContainerKey(ignored, AT_SIGNATURE, nullptr);
        getContainerKey(ignored, AT_KEYEXCHANGE, nullptr);
        setCspLastError(kept);
    }
    struct Doomed {
        CK_OBJECT_HANDLE handle;
        const char *what;
        bool mustGo;
    };
    std::vector<Doomed> doomed;
    std::set<CK_OBJECT_HANDLE> seen;
    auto add = [&](CK_OBJECT_HANDLE h, const char *what, bool mustGo) {
        if (h != 0 && seen.insert(h).second) doomed.push_back({h, what, mustGo});
    };
    for (CspKeyEntry *entry : {container.hasFirstEntry() ? &container.firstEntry : nullptr,
                               container.hasSecondEntry() ? &container.secondEntry : nullptr}) {
        if (entry == nullptr) continue;
        const std::uint32_t kind = entry->getKind();
        if (kind != kEntrySignature && kind != kEntryExchange && kind != kEntryBoth) continue;
        device.completeCertificateEntry(i, container, kind);
        device.completePrivateKeyEntry(i, container, kind);
        device.completePublicKeyEntry(i, container, kind);
        add(entry->getCertificateHandle(), "certificate", true);
        add(entry->getPrivateKeyHandle(), "private key", true);
        add(entry->getPublicKeyHandle(), "public key", false);
    }
    if (isDefault && !doomed.empty()) {
        // A silent context cannot ask, nor can a process without a display.
        const int answer = isSilent() ? kCspDialogFailed : askQuestion(kDefaultQuestion, ownerWindow());
        if (answer == kCspDialogFailed || answer == kCspDialogNoWindow) {
            std::string why = isSilent() ? "silent context" : cspDialogsLastError();
            if (why.empty()) why = "the question could not be shown";
            failWith(fn, NTE_SILENT_CONTEXT,
                     "keys of the default container " + name + " kept, nobody to ask (" + why + ")");
            return false;
        }
        if (answer != kCspDialogOk) {
            failWith(fn, SCARD_W_CANCELLED_BY_USER, "keys of the default container " + name + " kept");
            return false;
        }
    }
    for (const Doomed &d : doomed) {
        if (const int r = device.destroyObject(i, d.handle); r != kP11Ok) {
            const std::string text = "container " + name + ": cannot delete its " + d.what + " (slot " +
                                     std::to_string(slot()) + ", " + ckrDescription(device.getLastRv()) + ")";
            if (d.mustGo) {
                failWith(fn, NTE_FAIL, text);
                return false;
            }
            logMessage(kLogWarn, fn, "%s", text.c_str());
        }
    }
    if (namedContainer(*list, name) != nullptr) {
        CspContainerInfoList copy;
        if (!CspContainerInfoList::copyContainerList(copy, *list, true)) {
            failWith(fn, NTE_NO_MEMORY, "for container list");
            return false;
        }
        copy.remove(namedContainer(copy, name));
        keepCardDefault(*list, copy, i, nullptr);
        if (const int r = device.writeCspContainerList(i, copy); r != kP11Ok) {
            if (SlotRecord *slotRecord = device.getSlotRecord(i)) slotRecord->dataObjectRead = 0;
            device.loadContainerList(i);
            failWith(fn, NTE_FAIL, "cannot write the container list of slot " + std::to_string(slot()) + ": " +
                                       ckrDescription(device.getLastRv()));
            return false;
        }
    }
    logMessage(kLogInfo, fn, "container %s deleted with %zu card objects (slot %d)", name.c_str(), doomed.size(),
               slot());
    return true;
}

}  // namespace csp
