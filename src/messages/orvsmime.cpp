// Protection of files and memory buffers: signing and/or encrypting as CMS,
// with or without S/MIME framing.

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "libutils/src/memfile.h"
#include "src/base/api/apiguard.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/orvresultcodes.h"
#include "src/core/algutils.h"
#include "src/core/recipientlist.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/fileoperation.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvapi_engine.h"
#include "src/engine/orvctx.h"
#include "src/messages/keysession.h"
#include "src/messages/orvapi_messages.h"
#include "src/messages/smimectx.h"
#include "src/messages/smimemessagereader.h"
#include "src/messages/timestamptokenlist.h"

namespace {

// The S/MIME kind of a signed message (probeSmime).
constexpr int kSmimeSigned = 2;

// The readiness of the context and its key manager for `mode`: 0 or the refusal.
int checkProtectionReadiness(ORVctx *context, std::uint32_t mode) {
    // The first unmet condition decides the code: an uninitialised context answers
    // EORV_API_NOT_INITED even when it also has no keys.
    if (!context->initialised) return EORV_API_NOT_INITED;
    if (context->keyUsage == 0) return EORV_KEYS_NOT_PRES;
    if (mode & MSG_SIGN_SIG_ONLY) return EORV_API_INV_PAR;
    // For a KDEV_TIRVA device the combination is refused in a single pass. protectInTwoPasses
    // still gets through, because each of its passes carries only one of the two bits.
    if ((mode & MSG_ENCRYPT) && (mode & MSG_SIGN) && context->cfgManager.getDevType() == KDEV_TIRVA)
        return EORV_API_INV_PAR;
    const KeyManager &keys = context->keyManager;
    if (!keys.configurationPresent()) return EORV_CONF_NOT_PRES;
    if ((mode & MSG_ENCRYPT) && !keys.rbgSeeded()) return EORV_SEED_NOT_PRES;
    if ((mode & MSG_SIGN) && !hasSigningKey(keys)) return EORV_SKEYS_NOT_PRES;
    // Not covered by the check above: orvProtectMessageGF does not run validProtectArguments, so a
    // direct caller can pass MSG_ADD_TIME_STAMP without MSG_SIGN. With ORVOPT_SIGN_TS_REQUEST set,
    // a signing key is needed even then.
    if ((mode & MSG_ADD_TIME_STAMP) && context->cfgManager.getIntOption(ORVOPT_SIGN_TS_REQUEST) &&
        !hasSigningKey(keys))
        return EORV_SKEYS_NOT_PRES;
    return ORV_OK;
}

// The output form of the options: plain DER, or S/MIME with its switches.
void applyOutputOptions(ORVctx *context, SMIMEctx &message) {
    ConfigurationManager &cfg = context->cfgManager;
    // Raw CMS overrides the S/MIME switches: the base64 and multipart options are then not even
    // read, and innerMimeHeader keeps the value that SMIMEctx started with.
    if (cfg.getIntOption(ORVOPT_RAW_CMS)) {
        message.rawCms = true;
        message.multipartSigned = false;
        message.base64Output = false;
    } else {
        message.base64Output = cfg.getIntOption(ORVOPT_BASE64_OUTPUT) != 0;
        message.innerMimeHeader = cfg.getIntOption(ORVOPT_INNER_MIME_HEADER) != 0;
        message.multipartSigned = cfg.getIntOption(ORVOPT_MULTIPART_SIGNED) != 0;
    }
}

// The entries naming the hash and the cipher in force.
void reportAlgorithms(ORVctx *context) {
    ConfigurationManager &cfg = context->cfgManager;
    // A name that cannot be found is reported as an empty text, so the entry is still written and
    // no null pointer reaches the stream. The cipher below follows the same rule.
    const char *hash = algorithmNameById(cfg.getHashAlgo(false, true, false));
    context->report.entry(ReportEntryTag("Algorytm skrotu:")) << (hash ? hash : "");
    const char *cipher = nullptr;
    bcOidToParameters(cfg.cfgFile().getEnumOption(cfg.getDevType() == KDEV_TIRVA), nullptr, nullptr, nullptr, &cipher,
                      nullptr);
    context->report.entry(ReportEntryTag("Algorytm szyfrowania:")) << (cipher ? cipher : "");
}

// Sets the context's inner-signed flag for the second pass of a two-pass
// protection and clears it on every way out.
class InnerPass {
public:
    // Construction leaves the flag alone and only begin raises it, so the guard can stand before
    // the first pass without marking that pass as the second one.
    explicit InnerPass(ORVctx *context) : context_(context) {}
    // Runs also when a pass throws. Without it the flag would stay set in the context, which
    // outlives the call, and would affect the next operation.
    ~InnerPass() { context_->innerPass = 0; }
    InnerPass(const InnerPass &) = delete;
    InnerPass &operator=(const InnerPass &) = delete;
    void begin() { context_->innerPass = 1; }

private:
    ORVctx *context_;
};

// Signs `input` into `temporary`, then encrypts that for `recipients` into
// `output`: the device signs and encrypts in separate passes.
int protectInTwoPasses(ORVctx *context, const char *recipients, GenericFile &input, GenericFile &temporary,
                       GenericFile &output, std::uint32_t mode) {
    InnerPass inner(context);
    // Recipients are null here because orvProtectMessageGF reads them only when encrypting.
    // Timestamp bits stay with the signing pass: MSG_SIGN | MSG_ENCRYPT | MSG_ADD_TIME_STAMP
    // becomes MSG_SIGN | MSG_ADD_TIME_STAMP here and plain MSG_ENCRYPT in the second pass.
    int result = orvProtectMessageGF(context, nullptr, input, temporary, mode & ~MSG_ENCRYPT);
    inner.begin();
    // A mere warning from signing does not stop the encryption, and the code returned is then that
    // of the second pass. The temporary needs no rewinding here, since orvProtectMessageGF seeks
    // its input to 0.
    if (result <= WORV_GENERIC_WARNING) result = orvProtectMessageGF(context, recipients, temporary, output, MSG_ENCRYPT);
    return result;
}

// Whether the device of the context protects `mode` in two passes.
bool needsTwoPasses(ORVctx *context, int mode) {
    // This is the combination that checkProtectionReadiness refuses, so the two conditions have to
    // change together.
    return context->cfgManager.getDevType() == KDEV_TIRVA && (mode & MSG_ENCRYPT) && (mode & MSG_SIGN);
}

// The temporary file of a two-pass protection beside `output`: the first of
// "<output>.0" to "<output>.999" that does not exist, created new (owner
// only) and wiped when released; null when none can be made.
std::unique_ptr<SafeFile> createTemporary(const char *output) {
    for (int i = 0; i < 1000; ++i) {
        const std::string path = std::string(output) + "." + std::to_string(i);
        // The mode stays kKeep until creation succeeds: the path may belong to somebody else's
        // existing file, which must survive the release of this object.
        auto file = std::make_unique<SafeFile>(path.c_str(), SafeFile::kKeep);
        if (file->CreateNew(path.c_str()) == 0) {
            file->removalMode = SafeFile::kWipe;
            return file;
        }
        // Only a name already taken leads to the next number: if "out.0" exists, "out.1" is tried.
        // Another failure, such as a missing directory, is not cured by a new number, so the
        // search ends.
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

// The argument rules shared by the file and the memory protection.
bool validProtectArguments(const char *recipients, int mode) {
    if (!recipients && !(mode & MSG_SIGN)) return false;
    if (!(mode & (MSG_ENCRYPT | MSG_SIGN))) return false;
    // Both timestamp modes concern the timestamp of a signature, so they are refused unless the
    // same call signs.
    if ((mode & (MSG_TIME_STAMP_REQ | MSG_ADD_TIME_STAMP)) && !(mode & MSG_SIGN)) return false;
    return true;
}

int protectFile(ORVctx *context, const char *recipients, const char *input, const char *output, int mode) {
    if (const int check = orvCheckCtx(context)) return check;
    if (!validProtectArguments(recipients, mode) || !input || !output) return EORV_API_INV_PAR;
    beginFileOperation(context);
    FileOperation files(context, "RaportZabezpieczaniaWiadomości");
    if (const int opened = files.open(input, output, SafeFile::kDelete)) return opened;
    InputBaseName baseName(context, input);
    int result = ORV_OK;
    if (!needsTwoPasses(context, mode)) {
        result = orvProtectMessageGF(context, recipients, files.input(), files.output(), mode);
    } else if (std::unique_ptr<SafeFile> temporary = createTemporary(output)) {
        // The temporary lives until the end of this if chain, so the signed but unencrypted copy
        // is wiped before files.finish runs.
        result = protectInTwoPasses(context, recipients, files.input(), *temporary, files.output(), mode);
    } else {
        result = EORV_OP_OUTFILE;
    }
    // A nonzero value from finish ends the call at once, so the result entries below are written
    // only after it returned 0.
    if (const int stored = files.finish(result)) return stored;
    context->report.entry(ReportEntryTag("Wynik")) << std::to_string(result);
    if (result != ORV_OK) {
        const char *text = orvErrorTextAPI(context, result);
        context->report.entry(ReportEntryTag("Blad")) << (text ? text : "");
        return result;
    }
    return successResult(context, result, true);
}

int protectMemory(ORVctx *context, const char *recipients, const std::uint8_t *input, int inputLength,
                  std::uint8_t **output, int *outputLength, int mode) {
    if (const int check = orvCheckCtx(context)) return check;
    if (!validProtectArguments(recipients, mode) || !input || inputLength < 0 || !output || !outputLength)
        return EORV_API_INV_PAR;
    beginFileOperation(context);
    ReportDocument root(&context->report, "RaportZabezpieczaniaWiadomości");
    writeUsedProfile(context);
    MemFile in(const_cast<std::uint8_t *>(input), inputLength, false);
    MemFile out;
    int result = ORV_OK;
    if (needsTwoPasses(context, mode)) {
        MemFile temporary;
        result = protectInTwoPasses(context, recipients, in, temporary, out, static_cast<std::uint32_t>(mode));
    } else {
        result = orvProtectMessageGF(context, recipients, in, out, static_cast<std::uint32_t>(mode));
    }
    // The output parameters are assigned only after the last check, so on a failure the caller's
    // pointer and length stay as they were.
    if (result > WORV_GENERIC_WARNING) return result;
    if (const int stored = context->storeFetchedCertsAndCrls(); stored > WORV_GENERIC_WARNING) return stored;
    // The size is taken before Detach, which gives the buffer up to the caller.
    const std::int32_t size = out.GetSize();
    *outputLength = size < 0 ? -1 : size;
    *output = out.Detach();
    return successResult(context, result, false);
}

}  // namespace

// One complete pass over the whole input with a message context of its own. Two-pass protection
// calls it twice, so the context and readiness checks are repeated for the mode of each pass.
int orvProtectMessageGF(ORVctx *context, const char *recipients, GenericFile &input, GenericFile &output,
                        std::uint32_t mode) {
    if (const int check = orvCheckCtx(context)) return check;
    if (const int ready = checkProtectionReadiness(context, mode)) return ready;
    if (input.Seek(0) != 0) return EORV_RD_INFILE;
    if (output.Seek(0) != 0) return EORV_WR_OUTFILE;
    SMIMEctx message(false, &context->report);
    ConfigurationManager &cfg = context->cfgManager;
    // With this option an encrypting-only pass takes nothing but an already signed S/MIME message,
    // and raw CMS output is refused with it. The second pass of a two-pass protection comes
    // through here too, with the temporary as its input.
    if ((mode & MSG_ENCRYPT) && !(mode & MSG_SIGN) && cfg.getIntOption(ORVOPT_ENCRYPT_SIGNED_SMIME)) {
        if (cfg.getIntOption(ORVOPT_RAW_CMS)) return EORV_API_INV_PAR;
        int kind = 0;
        if (!probeSmime(&input, kind) || kind != kSmimeSigned) return EORV_INV_ORV_MSG;
        // The probe has read from the input; without going back, the start of the message could be
        // missing from what is encrypted.
        if (input.Seek(0) != 0) return EORV_RD_INFILE;
    }
    applyOutputOptions(context, message);
    message.cmsMode = true;
    message.orvCtx = context;
    message.mode = static_cast<int>(mode);
    // The guard stays alive until the return, so it spans the opening of the device session, the
    // session key and all three processing phases. A timestamp request mode gets no key manager to
    // guard.
    KeyManagerSequenceGuard session((mode & MSG_TIME_STAMP_REQ) ? nullptr : sessionKeyManager(context));
    if (const int opened = openKeyDeviceSession(context, mode, EORV_SGN_PIN_NOT_PRES)) return opened;
    reportAlgorithms(context);
    if (mode & MSG_ENCRYPT) {
        // The list comes without a length, so its extent is worked out from its own bytes.
        const std::size_t length = recipientListLength(reinterpret_cast<const std::uint8_t *>(recipients));
        if (const int r = message.encryptSessionKey(recipients, length, message.envelopedMsg.content.inner);
            r > WORV_GENERIC_WARNING)
            return r;
    }
    // The session key has to be ready before this call when encrypting. Warnings let the sequence
    // go on; only codes above WORV_GENERIC_WARNING break it off.
    if (const int r = message.processInit(static_cast<int>(mode), &output); r > WORV_GENERIC_WARNING) return r;
    if (const int r = message.processStep(&input, &output); r > WORV_GENERIC_WARNING) return r;
    return message.processFinish(&output);
}

int orvProtectMessageFileAPI(ORVctx *context, const char *recipients, const char *input, const char *output,
                             int mode) {
    return orvApiGuard(0, [&] { return protectFile(context, recipients, input, output, mode); });
}

int orvProtectMessageMemAPI(ORVctx *context, const char *recipients, const std::uint8_t *input, int inputLength,
                            std::uint8_t **output, int *outputLength, int mode) {
    return orvApiGuard(
        0, [&] { return protectMemory(context, recipients, input, inputLength, output, outputLength, mode); });
}
