#include "app/pkcs11_format.h"

#include "app/pkcs11_format_parts.h"

#include <cstdio>

namespace {

template <typename Function>
void *functionPointer(Function f)
{
    return reinterpret_cast<void *>(f);
}

void writeFlagsField(TextSink &out, CK_FLAGS flags)
{
    if (flags == 0)
        out.put('0');
    else
        out.addf("%08lx", flags);
}

void writeCount(TextSink &out, CK_ULONG value)
{
    if (value == CK_UNAVAILABLE_INFORMATION)
        out.add("<unavailable>");
    else
        out.addf("%lu", value);
}

void writeMaximum(TextSink &out, CK_ULONG value)
{
    if (value == CK_EFFECTIVELY_INFINITE)
        out.add("<inifinite>");
    else
        writeCount(out, value);
}

void writePinLength(TextSink &out, CK_ULONG value)
{
    if (value == CK_UNAVAILABLE_INFORMATION)
        out.add("<no limit>");
    else
        out.addf("%ld", static_cast<long>(value));
}

void writeVersion(TextSink &out, const CK_VERSION &version, bool twoDigitMinor)
{
    out.addf(twoDigitMinor ? "%u.%02u" : "%u.%u", static_cast<unsigned>(version.major),
             static_cast<unsigned>(version.minor));
}

// The lines of one structure's dump: a label and a value, the lines joined
// by the caller's separator.
struct DumpLines {
    TextSink &out;
    const char *separator;

    // label 'field', the field as it stands
    void quoted(const char *label, const CK_UTF8CHAR *field, std::size_t length) const
    {
        out.add(label);
        out.put('\'');
        writeFixedField(out, field, length);
        out.put('\'');
        out.add(separator);
    }
    void version(const char *label, const CK_VERSION &value, bool twoDigitMinor) const
    {
        out.add(label);
        writeVersion(out, value, twoDigitMinor);
        out.add(separator);
    }
    // label first/second, each by its writer
    template <typename First, typename Second>
    void pair(const char *label, CK_ULONG first, First writeFirst, char between, CK_ULONG second,
              Second writeSecond) const
    {
        out.add(label);
        writeFirst(out, first);
        out.put(between);
        writeSecond(out, second);
        out.add(separator);
    }
};

// Renders a structure's dump, "<null>" for a null structure.
template <typename Info, typename Body>
std::size_t renderDump(const Info *info, char *buffer, std::size_t size, Body &&body)
{
    return renderText(buffer, size, [&](TextSink &out) {
        if (info == nullptr) {
            out.add("<null>");
            return;
        }
        body(out);
    });
}

}  // namespace

std::size_t FormatMechanismDump(const CK_MECHANISM *mechanism, const char *separator,
                                char *buffer, std::size_t size)
{
    separator = separatorOrNewline(separator);
    return renderDump(mechanism, buffer, size, [&](TextSink &out) {
        char name[256];
        out.add("mechanism type: ");
        out.add(MechanismName(mechanism->mechanism, name, sizeof name));
        out.add(separator);
        out.addf("params[len=%ld]: ", static_cast<long>(mechanism->ulParameterLen));
        if (mechanism->pParameter == nullptr)
            out.add("<null>");
        else
            writeHex(out, mechanism->pParameter, mechanism->ulParameterLen);
    });
}

std::size_t FormatInitializeArgs(const CK_C_INITIALIZE_ARGS *args, bool libraryParameters,
                                 const char *separator, char *buffer, std::size_t size)
{
    separator = separatorOrNewline(separator);
    return renderDump(args, buffer, size, [&](TextSink &out) {
        out.addf("create():  %p", functionPointer(args->CreateMutex));
        out.add(separator);
        out.addf("destroy(): %p", functionPointer(args->DestroyMutex));
        out.add(separator);
        out.addf("lock():    %p", functionPointer(args->LockMutex));
        out.add(separator);
        out.addf("unlock():  %p", functionPointer(args->UnlockMutex));
        out.add(separator);
        out.add("flags:     ");
        writeFlags(out, args->flags, kInitializeFlagNames);
        out.add(separator);
        if (libraryParameters && args->pReserved != nullptr) {
            // The NSS form puts its parameter text where the standard keeps
            // pReserved; its own reserved field lies beyond the standard
            // structure and is not read.
            out.add("LibParams: ");
            out.add(static_cast<const char *>(args->pReserved));
            out.add(separator);
            out.add("pReserved: <not read>");
            return;
        }
        out.add("pReserved: ");
        if (args->pReserved == nullptr)
            out.add("<null>");
        else
            out.addf("%p", args->pReserved);
    });
}

std::size_t FormatLibraryInfo(const CK_INFO *info, const CK_FUNCTION_LIST *functions,
                              const char *separator, char *buffer, std::size_t size)
{
    separator = separatorOrNewline(separator);
    return renderDump(info, buffer, size, [&](TextSink &out) {
        const DumpLines lines{out, separator};
        lines.quoted("library desc: ", info->libraryDescription, sizeof info->libraryDescription);
        lines.quoted("manufacturer: ", info->manufacturerID, sizeof info->manufacturerID);
        lines.version("library ver:  ", info->libraryVersion, true);
        lines.version("cryptoki ver: ", info->cryptokiVersion, true);
        if (functions != nullptr)
            lines.version("funclist ver: ", functions->version, true);
        out.add("flags:        ");
        writeFlagsField(out, info->flags);
    });
}

std::size_t FormatSlotInfo(const CK_SLOT_INFO *info, const char *separator, char *buffer,
                           std::size_t size)
{
    separator = separatorOrNewline(separator);
    return renderDump(info, buffer, size, [&](TextSink &out) {
        const DumpLines lines{out, separator};
        lines.quoted("slot desc:    ", info->slotDescription, sizeof info->slotDescription);
        lines.quoted("manufacturer: ", info->manufacturerID, sizeof info->manufacturerID);
        lines.version("hw version:   ", info->hardwareVersion, false);
        lines.version("fw version:   ", info->firmwareVersion, false);
        out.add("flags:        ");
        writeFlags(out, info->flags, kSlotFlagNames);
    });
}

std::size_t FormatTokenInfo(const CK_TOKEN_INFO *info, const char *separator, char *buffer,
                            std::size_t size)
{
    separator = separatorOrNewline(separator);
    return renderDump(info, buffer, size, [&](TextSink &out) {
        const DumpLines lines{out, separator};
        lines.quoted("label:           ", info->label, sizeof info->label);
        lines.quoted("manufacturer:    ", info->manufacturerID, sizeof info->manufacturerID);
        lines.quoted("model:           ", info->model, sizeof info->model);
        lines.quoted("serial:          ", info->serialNumber, sizeof info->serialNumber);
        out.add("flags:            ");
        writeFlags(out, info->flags, kTokenFlagNames);
        out.add(separator);
        lines.pair("sessions/max:     ", info->ulSessionCount, writeCount, '/', info->ulMaxSessionCount,
                   writeMaximum);
        lines.pair("rw sessions/max:  ", info->ulRwSessionCount, writeCount, '/',
                   info->ulMaxRwSessionCount, writeMaximum);
        lines.pair("min-max pin len:  ", info->ulMinPinLen, writePinLength, '-', info->ulMaxPinLen,
                   writePinLength);
        lines.pair("public/free mem:  ", info->ulTotalPublicMemory, writeCount, '/',
                   info->ulFreePublicMemory, writeCount);
        lines.pair("private/free mem: ", info->ulTotalPrivateMemory, writeCount, '/',
                   info->ulFreePrivateMemory, writeCount);
        lines.version("hw version:       ", info->hardwareVersion, false);
        lines.version("fw version:       ", info->firmwareVersion, false);
        out.add("token date:       ");
        writeFixedField(out, info->utcTime, sizeof info->utcTime);
    });
}

std::size_t FormatSessionInfo(const CK_SESSION_INFO *info, const char *separator, char *buffer,
                              std::size_t size)
{
    separator = separatorOrNewline(separator);
    return renderDump(info, buffer, size, [&](TextSink &out) {
        char state[64];
        out.addf("slot:      %ld", static_cast<long>(info->slotID));
        out.add(separator);
        out.add("state:     ");
        out.add(SessionStateName(info->state, state, sizeof state));
        out.add(separator);
        out.add("flags:     ");
        writeFlags(out, info->flags, kSessionFlagNames);
        out.add(separator);
        out.addf("dev error: %08lX", info->ulDeviceError);
    });
}

std::size_t FormatMechanismInfo(CK_MECHANISM_TYPE type, const CK_MECHANISM_INFO *info,
                                bool withMechanism, const char *separator, char *buffer,
                                std::size_t size)
{
    separator = separatorOrNewline(separator);
    const CkMechanismEntry *entry = MechanismEntryOf(type);
    const bool ec = entry != nullptr && (entry->keyType == CKK_EC || entry->generatedKeyType == CKK_EC);
    return renderText(buffer, size, [&](TextSink &out) {
        if (withMechanism) {
            char name[256];
            out.add("mechanism:   ");
            out.add(MechanismName(type, name, sizeof name));
            out.add(separator);
        }
        if (info == nullptr) {
            out.add("<null>");
            return;
        }
        out.addf("min keysize: %ld", static_cast<long>(info->ulMinKeySize));
        out.add(separator);
        out.addf("max keysize: %ld", static_cast<long>(info->ulMaxKeySize));
        out.add(separator);
        out.add("flags: ");
        writeFlags(out, info->flags, ec ? kMechanismFlagNames : kMechanismFlagNamesNoEc);
    });
}

std::size_t FormatPinInfo(const CK_KALVEX_PIN_INFO *info, const char *separator, char *buffer,
                          std::size_t size)
{
    separator = separatorOrNewline(separator);
    return renderDump(info, buffer, size, [&](TextSink &out) {
        const DumpLines lines{out, separator};
        const auto length = [](TextSink &sink, CK_ULONG value) {
            if (value == 0xFF)
                sink.add("<no limit>");
            else
                sink.addf("%ld", static_cast<long>(value));
        };
        char type[64];
        out.addf("struct size:  %ld", static_cast<long>(info->structSize));
        out.add(separator);
        out.addf("pin id:       %ld", static_cast<long>(info->pinId));
        out.add(separator);
        out.add("pin type:     ");
        out.add(UserTypeName(info->pinType, type, sizeof type));
        out.add(separator);
        lines.quoted("pin label:    ", info->label, sizeof info->label);
        lines.pair("min/max len:  ", info->minLen, length, '/', info->maxLen, length);
        out.add("protected by: ");
        if (info->protectedBy == CK_KALVEX_PIN_ID_NOT_PROTECTED)
            out.add("CK_KALVEX_PIN_ID_NOT_PROTECTED");
        else
            out.addf("%ld", static_cast<long>(info->protectedBy));
        out.add(separator);
        out.add("flags:        ");
        writeFlags(out, info->flags, kPinFlagNames);
    });
}

const char *PinStatusName(CK_ULONG status, char *buffer, std::size_t size)
{
    const std::size_t i = kPinStatusNames.find(status);
    if (i < kPinStatusNames.size())
        return kPinStatusNames[i].name;
    const bool positive = status >= 1 && status <= 0x7FFFFFFFUL;
    if (buffer != nullptr && size > 0) {
        const int n = positive ? std::snprintf(buffer, size, "CKS_KALVEX_PIN_%lu_TRIES", status)
                               : std::snprintf(buffer, size, "CKS_KALVEX_UNKNOWN_%08lX", status);
        if (n > 0 && static_cast<std::size_t>(n) < size)
            return buffer;
    }
    return positive ? "good (status available)" : "unknown pin status";
}

std::size_t FormatQualifiedPart(CK_FLAGS flags, char *buffer, std::size_t size)
{
    return renderText(buffer, size, [&](TextSink &out) {
        CK_FLAGS composite = 0;
        if (KalvexQualPartComposite(flags, composite)) {
            switch (composite) {
            case CKF_KALVEX_QUAL_PART_ABSENT:
                out.add("CKF_KALVEX_QUAL_PART_ABSENT: ");
                break;
            case CKF_KALVEX_QUAL_PART_EMPTY:
                out.add("CKF_KALVEX_QUAL_PART_EMPTY: ");
                break;
            case CKF_KALVEX_QUAL_PART_READY_FOR_USE:
                out.add("CKF_KALVEX_QUAL_PART_READY_FOR_USE: ");
                break;
            default:
                out.add("CKF_KALVEX_QUAL_PART_READY_FOR_USE_NO_ROOTPUBKEY: ");
                break;
            }
        }
        writeFlags(out, flags, kQualifiedPartFlagNames);
    });
}
