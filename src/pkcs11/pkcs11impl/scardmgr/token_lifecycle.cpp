/*
 * Creates, re-initialises and deletes the tokens of a card and ends the usage of a whole card.
 * Each entry point takes a reader record, gets the card and its PKCS#15 view from it, works inside
 * a card transaction and turns the ScStatus into a CKR code. Within a transaction most steps run
 * only while r is not negative, so the first error is carried to the end past the remaining steps.
 * Creation, re-initialisation and deletion then refresh the reader record once the transaction's
 * scope has closed, so the record follows the card even after a failed step; their early returns
 * skip that refresh.
 */
#include "src/pkcs11/pkcs11impl/scardmgr/token_lifecycle.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/tokendesk.h"
#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15authobjectlist.h"
#include "libpkcs15/scpkcs15card.h"
#include "libpkcs15/scpkcs15cardprofile.h"
#include "libpkcs15/scpkcs15pinpolicy.h"
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_card_classic.h"
#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_filehdr_access.h"
#include "libsmartcard/sc_secretbytes.h"
#include "libutils/src/memfile.h"
#include "src/pkcs11/pkcs11impl/scardmgr/card_result.h"
#include "src/pkcs11/pkcs11impl/scardmgr/card_state.h"
#include "src/pkcs11/pkcs11impl/scardmgr/pkcs15_log.h"
#include "src/pkcs11/pkcs11impl/scardmgr/qualified_part.h"
#include "src/pkcs11/pkcs11impl/scardmgr/template_token.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

namespace {

// Readers of a label pass one byte less than this and zero the buffer first, so the text always
// ends with NUL.
constexpr std::size_t kLabelBuffer = 1024;
// The card's status word 6A81, function not supported, in the form that ReinitToken can compare
// with a result.
constexpr ScStatus SC_E_FUNCTION_NOT_SUPPORTED_SW = scStatusFromSw(0x6A81);

// A PIN copied NUL-terminated into storage that is wiped when it goes.
struct SecretText {
    // A negative length means that text is NUL-terminated. A null text leaves the bytes empty and
    // is not a failure.
    SecretText(const char *text, int length)
    {
        if (!text) return;
        const std::size_t n = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
        // Assign returning false for zero bytes is not counted as a failure; for a longer PIN it
        // is, and callers answer CKR_HOST_MEMORY.
        failed = !bytes.Assign(reinterpret_cast<const std::uint8_t *>(text), n) && n != 0;
    }
    // A null PIN and an empty one both read as "", so code that must tell them apart has to test
    // the original pointer.
    const char *c_str() const { return bytes.Data() ? reinterpret_cast<const char *>(bytes.Data()) : ""; }
    SCSecretBytes bytes;
    bool failed = false;
};

std::uint32_t familyOf(SCCard &card)
{
    const ScStatus type = card.GetCardType(nullptr);
    // An error and a zero type both become the generic family, so callers need no error path of
    // their own and simply match none of the special families.
    return type > 0 ? static_cast<std::uint32_t>(type) : SC_CARD_TYPE_GENERIC;
}

// The label, or the label with " 2", " 3", ... that no other application has.
void uniqueLabel(SCPkcs15Card &card, const char *label, const SCPkcs15App *skip, char (&out)[kLabelBuffer])
{
    // If "Signing" and "Signing 2" are taken, the result is "Signing 3". The application in skip
    // is not counted, so a token being re-initialised can keep its own label. The limit on n
    // bounds the search, and a null label is treated as an empty one.
    std::snprintf(out, sizeof out, "%s", label ? label : "");
    for (int n = 2; IsAppLabelUsed(card, out, skip) && n < 10000; ++n)
        std::snprintf(out, sizeof out, "%s %d", label ? label : "", n);
}

CK_RV mapCreation(ScStatus r)
{
    // During creation these two mean that the card type has no usable layout, so they are reported
    // as an unrecognised token and not by the general mapping.
    if (r == SC_E_PKCS15_UNSUPPORTED_PROFILE || r == SC_E_PKCS15_PIN_NOT_FOUND) return CKR_TOKEN_NOT_RECOGNIZED;
    return MapScErrorToCkr(r);
}

ScStatus writeCardDirectory(SCPkcs15Card &card)
{
    MemFile image;
    // Encode returns the length of the image or a negative error, and that length is what
    // WriteFile gets.
    const ScStatus encoded = card.Dir().Encode(image);
    if (encoded < 0) return encoded;
    return card.Dir().WriteFile(image.GetPointer(0), static_cast<std::uint32_t>(encoded), nullptr);
}

// Deletes every object but the PIN objects with the SO PIN's authority, then
// gives the token the new label. A token with a qualified part loses its
// objects one by one, so that the qualified key and certificate stay.
ScStatus emptyApplication(SCPkcs15Card &card, SCPkcs15App &application, const ASNobject *soPin, const char *label,
                          bool qualified)
{
    ScStatus r = SC_OK;
    if (qualified) {
        TypedPointerList<ASNobject> objects(0);
        r = application.FindObjects(nullptr, objects, false);
        // The walk goes over a separate list filled by FindObjects, and pos has moved on before
        // the object is deleted. Any error ends the loop through r.
        for (ListPosition pos = objects.GetHeadPosition(); pos && r >= 0;) {
            ASNobject *object = objects.GetNext(pos);
            if (application.IsAuthObject(object) || ClassifyQualifiedObject(application, object) != QUALIFIED_NONE)
                continue;
            r = application.DeleteObject(object, true);
            // An object whose file is already gone counts as deleted, so the remaining objects are
            // still handled.
            if (r == SC_E_FILE_NOT_FOUND) r = SC_OK;
        }
    } else {
        r = application.DeleteObjectsOfPin(soPin, false);
    }
    // Without a new label the work ends with the deletion.
    if (r < 0 || !label) return r;
    std::uint8_t current[kLabelBuffer] = {};
    const int length = application.GetLabel(current, sizeof current - 1);
    // Only the first 32 bytes are compared: labels that differ from byte 33 on count as equal, and
    // then nothing is written.
    if (length >= 0 && std::strncmp(reinterpret_cast<const char *>(current), label, 32) == 0) return r;
    r = application.SetLabel(label, -1);
    // The new label is written to the token info and then to the card directory, each only if the
    // step before succeeded.
    if (r >= 0) r = application.TokenInfo().WriteFile(nullptr, 0, nullptr);
    if (r >= 0) r = writeCardDirectory(card);
    return r;
}

// The user PIN becomes empty, so that the new owner must set it; a blocked
// or never set PIN stays as it is.
ScStatus resetUserPin(SCPkcs15App &application, const char *soPin)
{
    ASNobject *user = nullptr;
    ScStatus r = application.GetAuthObjectInfo(SC_PKCS15_USER_PIN, &user);
    // A lookup that succeeds without an object means there is no user PIN to reset, which is a
    // success.
    if (r < 0 || !user) return r < 0 ? r : SC_OK;
    // Without a PIN value this call only asks for the state of the PIN; the result is read as a
    // state, not as a failed check.
    const ScStatus status = application.VerifyPin(user, nullptr, false, nullptr);
    if (status == SC_E_PIN_BLOCKED || status == SC_E_PIN_NOT_INITIALIZED) return SC_OK;
    if (status < 0) return status;
    SCPkcs15PinPolicy policy;
    policy.pin.maxTries = 0;
    policy.pin.flags = SC_PKCS15_POLICY_NO_VALUE;
    // The SO PIN authorises the change, and the new value is the empty string.
    return application.SetPin(user, soPin, "", policy, nullptr);
}

// DER copies of the application's PIN objects, the user PIN's marked.
struct PinCopies {
    std::vector<std::vector<std::uint8_t>> records;
    // Index into records, or SIZE_MAX when no user PIN was found, a value that no index in
    // restorePinObjects reaches.
    std::size_t user = SIZE_MAX;
};

// Encoded copies are taken, not pointers, because the caller goes on to erase and reset the
// application they come from. The records of several directory files end up in one flat list, in
// the order of the walk.
ScStatus copyPinObjects(SCPkcs15App &application, PinCopies &out)
{
    ASNobject *user = nullptr;
    // A missing user PIN is no error here; the copies are then made without a mark.
    if (application.GetAuthObjectInfo(SC_PKCS15_USER_PIN, &user) < 0) user = nullptr;
    TypedPointerList<SCPkcs15PathObjectInfo> &aodfs = application.DirectoryFiles(0xA8);
    for (ListPosition file = aodfs.GetHeadPosition(); file;) {
        SCPkcs15PathObjectInfo *aodf = aodfs.GetNext(file);
        TypedPointerList<ASNobject> *records = aodf->GetRecordList();
        for (ListPosition at = records ? records->GetHeadPosition() : nullptr; at;) {
            ASNobject *pin = records->GetNext(at);
            MemFile image;
            const ScStatus n = aodf->EncodeRecord(pin, image);
            // A length of zero is an error too, since an empty copy could not be decoded again.
            if (n <= 0) return n < 0 ? n : SC_E_NO_MEMORY;
            if (pin == user) out.user = out.records.size();
            out.records.emplace_back(image.GetPointer(0), image.GetPointer(0) + n);
        }
    }
    return SC_OK;
}

// The new structure's PIN objects replaced by the copies; a local user PIN
// went with the erased directory and is no longer initialised.
ScStatus restorePinObjects(SCPkcs15App &application, const PinCopies &copies)
{
    // Must run after CreateStructure, which provides the directory file and its record list. The
    // copies all go into the first file, even if they were read from several.
    TypedPointerList<SCPkcs15PathObjectInfo> &aodfs = application.DirectoryFiles(0xA8);
    SCPkcs15PathObjectInfo *aodf = aodfs.IsEmpty() ? nullptr : aodfs.GetHead();
    TypedPointerList<ASNobject> *records = aodf ? aodf->GetRecordList() : nullptr;
    if (!records) return SC_E_BAD_USAGE;
    while (!records->IsEmpty()) aodf->RemoveRecord(records->GetHead());
    for (std::size_t i = 0; i < copies.records.size(); ++i) {
        // A working copy, because copies is const and MemFile is given a plain pointer to the
        // bytes.
        std::vector<std::uint8_t> der = copies.records[i];
        ASNobject *pin = nullptr;
        ScStatus r = aodf->NewRecord(&pin, SC_PKCS15_CLASS_PIN);
        if (r < 0) return r;
        MemFile in(der.data(), static_cast<std::int32_t>(der.size()), false);
        r = aodf->DecodeRecord(pin, in, static_cast<std::int32_t>(der.size()));
        if (r < 0) return r;
        auto *record = dynamic_cast<SCPkcs15PinObject *>(pin);
        if (i == copies.user && record) {
            const std::uint32_t flags = record->typeAttributes.pinFlags.toUint();
            // Clears just the initialised bit and keeps the other flags. A user PIN that is not
            // local keeps it, as it does not live in the erased directory.
            if (flags & PKCS15_PIN_LOCAL) record->typeAttributes.pinFlags.setFromUint(flags & ~PKCS15_PIN_INITIALIZED);
        }
    }
    // The records were exchanged behind the application's back, so the file is marked as changed
    // for the CommitApplication that follows in ReinitToken.
    aodf->SetStateBits(SC_PKCS15_STATE_MODIFIED);
    return SC_OK;
}

}  // namespace

// Adds a new token with a label no other application has. With an SO PIN, that PIN is created or
// checked before anything is committed; with a null soPin the whole SO PIN step is left out.
CK_RV CreateDefaultToken(SCReaderInfo &record, const char *label, const char *soPin, int soPinLength)
{
    SCPkcs15Card *cardView = record.CardObject();
    if (!cardView) return CKR_FUNCTION_FAILED;
    SCCard *card = CardOfRecord(&record);
    if (!record.Reader() || !card) return CKR_TOKEN_NOT_RECOGNIZED;
    const std::uint32_t family = familyOf(*card);
    // These two families need their default application selected first. A removed card and an
    // unsupported one get their own codes; any other failure reads as a write-protected token.
    if (family == SC_CARD_TYPE_CLASSIC || family == SC_CARD_TYPE_IAS_ECC) {
        auto *classic = dynamic_cast<SCCard_ClassIC *>(card);
        if (!classic) return CKR_TOKEN_WRITE_PROTECTED;
        const ScStatus selected = classic->SelectDefaultApplication(nullptr);
        if (selected == SC_E_NO_SMARTCARD || selected == SC_E_CARD_REMOVED) return CKR_DEVICE_REMOVED;
        if (selected == SC_E_CARD_UNSUPPORTED) return CKR_TOKEN_NOT_RECOGNIZED;
        if (selected < 0) return CKR_TOKEN_WRITE_PROTECTED;
    }
    char unique[kLabelBuffer];
    uniqueLabel(*cardView, label, nullptr, unique);
    const SecretText so(soPin, soPinLength);
    if (so.failed) return CKR_HOST_MEMORY;

    ScStatus r = SC_OK;
    {
        SCCardTransaction lock(*card, true);
        SCCardProfile layout;
        // From here each step is guarded by r, so an unsupported layout runs straight through to
        // the cleanup below.
        if (!SetSecurityReferencesForCardType(family, layout, -1)) r = SC_E_PKCS15_UNSUPPORTED_PROFILE;
        SCPkcs15PinPolicy soPolicy, userPolicy;
        soPolicy.pin.maxTries = 10;
        soPolicy.accessReferences[0] = userPolicy.accessReferences[0] = layout.GetSoSysKeyOrUserRef();
        SCPkcs15App *application = nullptr;
        if (r >= 0) r = cardView->AddApplication(&application, layout, unique);
        if (r >= 0 && soPin) {
            ASNobject *soObject = nullptr;
            r = application->GetAuthObjectInfo(SC_PKCS15_SO_PIN, &soObject);
            // A card without SO PIN gets it in its master file (the
            // application's directory is not on the card yet); then the SO
            // PIN is verified through its object.
            const ScStatus status = r >= 0 ? application->VerifyPin(soObject, nullptr, false, nullptr) : r;
            // Only a PIN that was never set is created. Any other error, a blocked PIN for
            // example, becomes the result and stops the creation.
            if (status == SC_E_PIN_NOT_INITIALIZED) {
                r = card->SelectMasterFile(nullptr);
                if (r >= 0) r = card->CreatePin(layout.GetSoPinRef(), &soPolicy, so.bytes.Data(), -1, 0);
            } else {
                r = status;
            }
            // Runs for a newly created PIN as well, so that the SO PIN has been verified in both
            // cases when CommitApplication writes the structure.
            if (r >= 0) r = application->VerifyPin(soObject, so.c_str(), true, nullptr);
        }
        if (r >= 0) r = cardView->CommitApplication(application, nullptr, &userPolicy, soPin ? so.c_str() : nullptr,
                                                    &soPolicy);
        // A half-made card is left without PKCS#15 structure.
        if (r < 0) cardView->RemoveAllApplications();
    }
    STokenDesk::Instance().RefreshReaderInfo(&record, -1, true);
    return r >= 0 ? CKR_OK : mapCreation(r);
}

// Checks the SO PIN, then empties the token in one of two ways: a standard token is erased and
// laid out again, while an IAS ECC token, a qualified one or one that refuses erasure keeps its
// structure and loses only its objects. Both ways end with the reset of the user PIN and a logout.
CK_RV STokenDesk::ReinitToken(SCReaderInfo *record, int tokenNumber, const char *label, const char *soPin,
                              int soPinLength)
{
    if (!soPin) return CKR_PIN_INCORRECT;
    if (!record || !record->CardObject()) return CKR_FUNCTION_FAILED;
    SCPkcs15Card &cardView = *record->CardObject();
    SCPkcs15App *application = record->ApplicationObject(tokenNumber);
    SCCard *card = CardOfRecord(record);
    if (!application || !card) return CKR_TOKEN_NOT_RECOGNIZED;
    ASNobject *soObject = nullptr;
    if (application->GetAuthObjectInfo(SC_PKCS15_SO_PIN, &soObject) < 0 || !soObject)
        return CKR_TOKEN_WRITE_PROTECTED;
    const SecretText so(soPin, soPinLength);
    if (so.failed) return CKR_HOST_MEMORY;

    ScStatus r = SC_OK;
    {
        SCCardTransaction lock(*card, true);
        // Verified before anything is changed, so a wrong SO PIN leaves the token as it was. The
        // return inside the block releases the transaction through its destructor.
        r = application->VerifyPin(soObject, so.c_str(), true, nullptr);
        if (r < 0) return MapScErrorToCkr(r);
        char unique[kLabelBuffer];
        uniqueLabel(cardView, label, application, unique);
        const char *cardName = card->GetCardName();
        // The old label is needed only for the log note below; the zeroed buffer reads as empty if
        // GetLabel fails.
        std::uint8_t current[kLabelBuffer] = {};
        application->GetLabel(current, sizeof current - 1);

        // keep stands for leaving the structure in place and deleting objects; qualified then
        // selects the deletion one by one.
        bool keep = true;
        bool qualified = false;
        if (familyOf(*card) == SC_CARD_TYPE_IAS_ECC) {
            Pkcs15Note("%s: reinit standard token %s - deleting all user objects...", cardName, unique);
        } else {
            CK_FLAGS characteristics = 0;
            const CK_RV rv = GetQualifiedPartCharacteristics(*application, &characteristics, QualifiedReport::WithPinOnly);
            if (rv != CKR_OK) return rv;
            if (characteristics != 0) {
                qualified = true;
                Pkcs15Note("%s: reinit qualified token %s - can't delete qualified profile, deleting all user "
                                 "objects...",
                          cardName, unique);
            } else {
                // A standard token is erased and laid out again with its own
                // layout and copies of its PIN objects; the directory files
                // read from the card go with the erased directory, else their
                // writes fail for want of a creation template.
                keep = false;
                // Layout and state are copied out first, because Reset clears the application
                // before they are needed again.
                const SCCardProfile layout(*application->GetSecurityReferences());
                const std::uint32_t state = application->GetState();
                PinCopies pins;
                r = copyPinObjects(*application, pins);
                // Nothing has been erased at this point, so a token whose PIN objects cannot be
                // saved is refused unchanged.
                if (r < 0 || pins.records.empty()) {
                    application->Logout(false);
                    return r < 0 ? MapScErrorToCkr(r) : CKR_TOKEN_NOT_RECOGNIZED;
                }
                r = application->EraseApplicationDir();
                if (r >= 0) {
                    application->Reset(false);
                    // Of the old state only these two bits are carried over; the others described
                    // the structure that is gone.
                    application->SetStateBits(state & (SC_PKCS15_APP_MODIFIABLE | SC_PKCS15_APP_OWN_PROFILE));
                    r = application->CreateStructure(unique, layout);
                }
                if (r >= 0) r = restorePinObjects(*application, pins);
                if (r >= 0) r = cardView.CommitApplication(application, nullptr, nullptr, so.c_str(), nullptr);
                // With either of these two codes the call does not fail: r is cleared and keep is
                // set, so the step below deletes the objects instead. Any other error leaves keep
                // false and becomes the result.
                if (r == SC_E_ACCESS_DENIED || r == SC_E_FUNCTION_NOT_SUPPORTED_SW) {
                    keep = true;
                    r = SC_OK;
                    Pkcs15Note("%s: reinit standard '%s' - can't delete profile '%s', deleting all user objects "
                                     "instead...",
                              cardName, unique, reinterpret_cast<const char *>(current));
                }
            }
        }
        // After the fallback qualified is still false, so the objects are deleted through the SO
        // PIN's object in one call.
        if (keep && r >= 0) r = emptyApplication(cardView, *application, soObject, unique, qualified);
        if (r >= 0) r = resetUserPin(*application, so.c_str());
        application->Logout(false);
    }
    RefreshReaderInfo(record, -1, true);
    return r >= 0 ? CKR_OK : MapScErrorToCkr(r);
}

CK_RV DeleteCardTokens(SCReaderInfo *record, const char *soPin, int soPinLength)
{
    if (!record) return CKR_FUNCTION_FAILED;
    SCPkcs15Card *cardView = record->CardObject();
    if (!cardView || !record->Reader()) return CKR_TOKEN_NOT_PRESENT;
    SCCard *card = CardOfRecord(record);
    if (!card) return CKR_TOKEN_NOT_RECOGNIZED;
    const SecretText so(soPin, soPinLength);
    if (so.failed) return CKR_HOST_MEMORY;

    ScStatus r = SC_OK;
    {
        SCCardTransaction lock(*card, true);
        const std::uint32_t family = familyOf(*card);
        // Refused before any PIN is presented, so no try is used up.
        if (family == SC_CARD_TYPE_IAS_ECC) return CKR_TOKEN_WRITE_PROTECTED;
        // With an SO PIN the family must be one whose reference is known: 4 for Cosmopolic, the
        // desk's answer for SetCOS 4.4.1. Without one this check is skipped and the card itself
        // decides whether the deletion is allowed.
        if (soPin) {
            std::uint8_t reference = SC_PD_UNUSED;
            if (family == SC_CARD_TYPE_COSMOPOLIC)
                reference = 4;
            else if (family == SC_CARD_TYPE_SETCOS441)
                reference = STokenDesk::Instance().GetSoPinReference(record, false);
            else
                return CKR_TOKEN_NOT_RECOGNIZED;
            // The PIN is presented to the card directly under its reference, with the master file
            // selected, and not through the PIN object of an application.
            r = card->SelectMasterFile(nullptr);
            if (r >= 0)
                r = card->VerifyPin(reference, so.bytes.Data(), static_cast<int>(so.bytes.Length()));
        }
        if (r >= 0) r = cardView->RemoveAllApplications();
        // The directory file goes only when no record is left in it, and a file that does not
        // exist is as good as deleted.
        if (r >= 0 && cardView->Dir().Records().GetCount() == 0) {
            const ScStatus removed = cardView->Dir().DeleteFile();
            if (removed < 0 && removed != SC_E_FILE_NOT_FOUND) r = removed;
        }
    }
    STokenDesk::Instance().RefreshReaderInfo(record, -1, true);
    if (r >= 0) return CKR_OK;
    char text[256];
    // Set after the refresh, so that the record ends up with the error of the deletion.
    record->SetStatus(r, -1);
    record->SetText(ScPkcs15ErrorText(r, text, sizeof text), -1, false);
    return MapScErrorToCkr(r);
}

// The pin argument has three meanings: null runs only the checks, an empty string terminates
// without verifying, and any other text is verified first. The checks come before the PIN, so a
// token that cannot be terminated costs no try.
CK_RV TerminateTokenUsage(SCReaderInfo *record, int applicationIndex, const char *pin)
{
    SCPkcs15App *application = record ? record->ApplicationObject(applicationIndex) : nullptr;
    if (!application) return CKR_TOKEN_NOT_RECOGNIZED;
    SCCard *card = CardOfRecord(record);
    if (!card || !application->IsOwnProfile() || familyOf(*card) != SC_CARD_TYPE_SETCOS441)
        return CKR_FUNCTION_NOT_SUPPORTED;
    if ((application->GetState() & SC_PKCS15_APP_MODIFIABLE) == 0) return CKR_TOKEN_WRITE_PROTECTED;

    ASNobject *user = nullptr;
    ScStatus r = application->GetAuthObjectInfo(SC_PKCS15_USER_PIN, &user);
    if (r == SC_E_PKCS15_PIN_NOT_FOUND || r == SC_E_PKCS15_ATTR_NOT_FOUND || (r >= 0 && !user))
        return CKR_TOKEN_WRITE_PROTECTED;
    if (r < 0) return CKR_DEVICE_ERROR;
    const std::uint8_t reference = application->GetPinReference(user);
    // Bit 0x80 marks a PIN local to an application's directory. Terminating the card needs a
    // global user PIN, so a local one is refused.
    if (reference == SC_PD_UNUSED || (reference & 0x80) != 0) return CKR_TOKEN_WRITE_PROTECTED;

    // Held until the function returns, so the rule check, the PIN check and the termination form
    // one unit.
    SCCardTransaction lock(*card, true);
    r = STokenDesk::Instance().LoadMfHeader(record, false);
    SCAccessCondition rules(SC_AC_OP_TERMINATE_CARD);
    if (r >= 0) {
        const SCFileHeader *header = record->CardInfoHeader();
        r = header ? header->GetAccessCondition(&rules, application->GetSecurityReferences()) : SC_E_FILE_NOT_FOUND;
    }
    if (r == SC_E_NO_MEMORY) return CKR_HOST_MEMORY;
    if (r < 0) return CKR_DEVICE_ERROR;
    const auto low = static_cast<std::uint16_t>(reference & 0x1F);
    // The master file's rule for termination must name the user PIN, with or without bit 0x80.
    // Reference 0x01, for example, matches SC_AC_PIN | 0x01 as well as SC_AC_PIN | 0x81.
    if (!rules.Contains(SC_AC_PIN | low) && !rules.Contains(SC_AC_PIN | 0x80 | low)) return CKR_TOKEN_WRITE_PROTECTED;

    if (!pin) return CKR_OK;
    if (*pin) {
        r = application->VerifyPin(user, pin, false, nullptr);
        if (r == SC_E_PIN_NOT_INITIALIZED) return CKR_USER_PIN_NOT_INITIALIZED;
        if (r == SC_E_NO_MEMORY) return CKR_HOST_MEMORY;
        if (r == SC_E_VERIFY_FAILED) return CKR_PIN_INCORRECT;
        if (r == SC_E_PIN_BLOCKED) return CKR_PIN_LOCKED;
        if (r < 0) return CKR_DEVICE_ERROR;
    }
    r = card->TerminateCard();
    // Can be reached with an empty pin, when the card has not seen the user PIN; the caller is
    // told to log in.
    if (r == SC_E_ACCESS_DENIED) return CKR_USER_NOT_LOGGED_IN;
    return r < 0 ? CKR_DEVICE_ERROR : CKR_OK;
}
