// PIN policies read from and applied to PIN objects.
#include "libpkcs15/scpkcs15pinpolicy.h"

#include <cstring>
#include <new>
#include <vector>

#include "libpkcs15/asnpkcs15pinattributes.h"
#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15authobjectlist.h"
#include "libpkcs15/scpkcs15cardprofile.h"

namespace {


// Copies length limits, pad byte and option flags between PKCS#15 PIN objects and the policy's
// limits for the PIN and the unblocking PIN. ReadFrom fills the limits through readLimits, and
// ApplyTo writes them back through applyLimits, which detects a change by comparing the DER
// encoding before and after. Both skip the unblocking PIN when the policy's PIN flags forbid
// unblocking. In the limits -1 stands for a value that is absent or outside 0 to 0x7FFFFFFF, so
// 0x80000000 is read as -1.
std::int32_t integerOf(ASNinteger &value)
{
    const std::int64_t v = scPkcs15ReadInteger(value, 0);
    return v < 0 || v > 0x7FFFFFFF ? -1 : static_cast<std::int32_t>(v);
}

void readLimits(SCPkcs15PinObject &pin, SCPinLimits &limits)
{
    ASNPkcs15PinAttributes &a = pin.typeAttributes;
    limits.minLength = integerOf(a.minLength);
    const std::uint32_t flags = a.pinFlags.toUint();
    // A padded PIN takes its upper limit from storedLength, the size padding fills it up to;
    // otherwise the optional maxLength counts, with -1 for none.
    if ((flags & PKCS15_PIN_NEEDS_PADDING) != 0)
        limits.maxLength = integerOf(a.storedLength);
    else
        limits.maxLength = a.wasMaxLength ? integerOf(a.maxLength) : -1;
    // -1 keeps a missing pad character apart from the valid pad byte 0x00.
    limits.padByte = a.wasPadChar && a.padChar.length > 0 ? a.padChar.valueData()[0] : -1;
    ApplyPinPolicyFlags(flags, &limits.flags);
}

// PinFlags with the mapped options of `options`.
std::uint32_t flagsFrom(std::uint32_t pinFlags, std::uint32_t options)
{
    struct Bit {
        std::uint32_t option, flag;
    };
    static const Bit kBits[] = {{0x0001, PKCS15_PIN_CHANGE_DISABLED}, {0x0002, PKCS15_PIN_UNBLOCK_DISABLED},
                                {0x0008, PKCS15_PIN_NEEDS_PADDING},   {0x0100, PKCS15_PIN_UNBLOCKING_PIN},
                                {0x0200, PKCS15_PIN_SO_PIN},          {0x1000, PKCS15_PIN_EXCHANGE_REF_DATA}};
    // A clear option also clears its flag, while PinFlags bits outside the table are kept. Options
    // 0x0208 on empty PinFlags give needs-padding and SO PIN, plus case-sensitive from the line
    // after the loop.
    for (const Bit &bit : kBits)
        pinFlags = (options & bit.option) != 0 ? pinFlags | bit.flag : pinFlags & ~bit.flag;
    // This option works the other way round from the table: 0x0004 set clears the flag.
    pinFlags = (options & 0x0004) != 0 ? pinFlags & ~PKCS15_PIN_CASE_SENSITIVE : pinFlags | PKCS15_PIN_CASE_SENSITIVE;
    return pinFlags;
}

bool applyLimits(SCPkcs15PinObject &pin, const SCPinLimits &limits, int reference, bool setReference)
{
    ASNPkcs15PinAttributes &a = pin.typeAttributes;
    ASNPkcs15PinAttributes before;
    // The copy has to be taken before the first write, or the comparison at the end would find no
    // change.
    before = a;
    const std::uint32_t flags = flagsFrom(a.pinFlags.toUint(), limits.flags);
    a.pinFlags.setFromUint(flags);
    // Negative limits are written as 0, because a direct cast would turn -1 into the largest
    // 64-bit value.
    a.minLength.setUint64(static_cast<std::uint64_t>(limits.minLength < 0 ? 0 : limits.minLength));
    const std::uint64_t length = static_cast<std::uint64_t>(limits.maxLength < 0 ? 0 : limits.maxLength);
    // Each branch also resets what the other one sets, so that switching padding on or off leaves
    // no stale maxLength or pad character in the encoding.
    if ((flags & PKCS15_PIN_NEEDS_PADDING) != 0) {
        a.storedLength.setUint64(length);
        a.wasMaxLength = false;
        a.maxLength.clear();
        const std::uint8_t pad = static_cast<std::uint8_t>(limits.padByte);
        a.padChar.setValue(&pad, 1);
        a.wasPadChar = true;
    } else {
        a.storedLength.setUint64(0);
        a.maxLength.setUint64(length);
        a.wasMaxLength = true;
        a.padChar.clear();
        a.wasPadChar = false;
    }
    if (setReference) {
        // 255 means no reference, so the optional member is dropped instead of holding 255.
        a.wasPinReference = reference != 255;
        if (a.wasPinReference)
            a.pinReference.setUint64(static_cast<std::uint64_t>(reference));
        else
            a.pinReference.clear();
    }
    return !SameEncoding(a, before);
}

}  // namespace

bool SameEncoding(ASNobject &a, ASNobject &b)
{
    std::vector<std::uint8_t> first;
    std::vector<std::uint8_t> second;
    try {
        // An object that does not encode counts as different, which makes applyLimits report a
        // change.
        return a.encode(first) > 0 && b.encode(second) > 0 && first == second;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

void SCPkcs15PinPolicy::ReadFrom(const ASNobject *pinObject, const ASNobject *unblockingObject)
{
    auto *pinRecord = static_cast<SCPkcs15PinObject *>(const_cast<ASNobject *>(pinObject));
    readLimits(*pinRecord, pin);
    // This test needs the PIN's flags, so the PIN has to be read first.
    if (unblockingObject == nullptr || (pin.flags & SC_PKCS15_POLICY_NO_UNBLOCKING) != 0) {
        unblockReference = 255;
        return;
    }
    auto *unblockRecord = static_cast<SCPkcs15PinObject *>(const_cast<ASNobject *>(unblockingObject));
    readLimits(*unblockRecord, unblock);
    if (unblockRecord->typeAttributes.wasPinReference) {
        const std::int64_t reference = scPkcs15ReadInteger(unblockRecord->typeAttributes.pinReference, 0);
        // A missing reference, or one that does not fit a byte such as 300, leaves
        // unblockReference at its earlier value.
        if (reference >= 0 && reference < 256)
            unblockReference = static_cast<std::int32_t>(reference);
    }
}

bool SCPkcs15PinPolicy::ApplyTo(ASNobject *pinObject, ASNobject *unblockingObject) const
{
    bool changed = false;
    try {
        if (pinObject != nullptr)
            changed = applyLimits(*static_cast<SCPkcs15PinObject *>(pinObject), pin, 0, false);
        if (unblockingObject == nullptr || (pin.flags & SC_PKCS15_POLICY_NO_UNBLOCKING) != 0)
            return changed;
        // The call stands left of the || so that it also runs when the PIN itself has already
        // changed.
        changed = applyLimits(*static_cast<SCPkcs15PinObject *>(unblockingObject), unblock, unblockReference, true) ||
                  changed;
    } catch (const std::bad_alloc &) {
        return changed;
    }
    return changed;
}
