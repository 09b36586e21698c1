// Signature timestamps, the archive form, and the nested verification of a
// timestamp token's own signature.

#include <cstdio>
#include <string>
#include <vector>

#include "libcms/sgndata.h"
#include "libutils/src/vidid.h"
#include "src/core/algutils.h"
#include "src/core/orvclock.h"
#include "src/core/reportdocument.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvapi_engine.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/signaturepropertiespkcs7.h"
#include "src/messages/signatureverifier.h"
#include "src/messages/timestamptokenlist.h"

namespace {

// Verifies the timestamps of a signature and, for each token, the signature inside it. The
// signature timestamps and the archive form both pass their tokens to verifyStoredToken, which
// keeps the verdict in the token, so a token already marked verified is not checked again.
// verifyTimeStampSignature runs a second SignatureVerifier over the token's SignedData and, when
// collecting, hands the validation data it gathered to the outer collector. Archive timestamps
// form a chain in which the time of one token becomes the verification time of the next, down to
// the signature itself.
constexpr const char *kVididUnit = "src/api/signatureproperties";

// Bits of the qualification flags: a qualified certificate; its key on a
// qualified signature creation device.
constexpr int kQualifiedCertificate = 0x1;
constexpr int kQualifiedDevice = 0x2;

constexpr int kReasonArchiveTimestamp = 20;

ASNgenTime clockTime() {
    ASNgenTime time;
    setClockNow(time);
    return time;
}

// Cuts a time to its whole second, so 09:05:01.7 becomes 09:05:01. verifyArchiveForm uses it for
// the time at which the next token in the chain is checked.
ASNgenTime withoutFraction(const ASNgenTime &time) {
    ASNgenTime whole(time);
    whole.fraction = 0;
    whole.fractionPresent = false;
    return whole;
}

// As the report writes times: "2024.03.07 09:05:01".
std::string timeText(const ASNgenTime &time) {
    char text[64];
    // "%2.2d" pads to two digits, so month 3 is written as "03"; snprintf cuts the text at the
    // buffer's size instead of writing past it.
    std::snprintf(text, sizeof text, "%d.%2.2d.%2.2d %2.2d:%2.2d:%2.2d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    return text;
}

std::string reasonText(int reason) {
    // A std::string must not be built from a null pointer, so a reason without a text gives an
    // empty string.
    const char *text = orvReasonTextAPI(reason);
    return text ? text : "";
}

// Appends to `into` what it does not hold of `from`, both levels, and
// leaves `from` empty.
void mergeValues(VerificationValues &into, VerificationValues &from) {
    // Entries are moved, not copied, and are dereferenced without a check, so neither list may
    // hold a null pointer. The clear afterwards removes both the moved-from shells and the
    // duplicates that stayed behind.
    for (auto &certificate : from.certificates.items)
        if (!into.certificates.contains(*certificate)) into.certificates.items.push_back(std::move(certificate));
    from.certificates.items.clear();
    for (auto &value : from.revocationValues) {
        bool held = false;
        // The comparison also sees values appended earlier in this loop, so a value that occurs
        // twice in `from` is taken once.
        for (const auto &mine : into.revocationValues) held = held || sameRevocationValue(*mine, *value);
        if (!held) into.revocationValues.push_back(std::move(value));
    }
    from.revocationValues.clear();
    into.nested.merge(from);
    into.removeDuplicates();
}

// The validation data the nested verifier of a token is offered: the
// timestamped signature's timestamp values when it has any, else the
// context's, else the signature's own values.
void offerValidationData(ORVctx *ctx, SignatureProperties *outer, SignatureVerifier &nested) {
    // Certificates and revocation values are chosen separately and may come from different
    // sources: a signature with timestamp certificates but no timestamp revocation values supplies
    // the former, while the latter come from the context.
    SignatureCrtValues *certificates = outer ? outer->getTimeStampCertificateValues() : nullptr;
    if (!certificates || certificates->items.empty()) {
        // Only a null pointer in the context leads on to the signature's own values; an empty list
        // there is used as it is.
        certificates = ctx->timestampCertificateValues;
        if (!certificates && outer) certificates = outer->getCertificateValues();
    }
    RevocationValueList *revocations = outer ? outer->getTimeStampRevocationValues() : nullptr;
    if (!revocations || revocations->empty()) {
        revocations = ctx->timestampRevocationValues;
        if (!revocations && outer) revocations = outer->getRevocationValues();
    }
    // Plain pointers are handed over, so the lists must outlive the nested verifier.
    // findSignerCertificate adds the certificates to its store, which is why they have to be set
    // before the nested verification starts.
    nested.extraCertificateValues = certificates;
    nested.extraRevocationValues = revocations;
    nested.extraCertificates = outer ? outer->getCertificates() : nullptr;
}

// The verdict of `r` stored in `token`, with the authority's certificate
// and names.
void keepVerdict(TimeStampToken &token, SigInfo &r) {
    token.reason = r.reason;
    // Only the qualified-certificate bit is kept; flags of 0x3 are stored as 0x1.
    token.qualified = r.pathFlags & kQualifiedCertificate;
    token.status = r.status;
    token.verified = true;
    SignedCertificate *certificate = nullptr;
    // The verdict is already stored here, so a token whose signer was not found still counts as
    // verified, only without a certificate and names.
    if (r.getSignerCertificate(certificate) != 0 || !certificate) return;
    token.setCertificate(*certificate);
    DistinguishedName *name = nullptr;
    if (r.getSignerIssuer(name) == 0 && name) token.setIssuerName(*name);
    if (r.getSignerSubject(name) == 0 && name) token.setSubjectName(*name);
}

// Verifies `token` (of `kind`) against `candidates` at `time` and keeps the
// verdict in it. With `collect`, a positive token is completed and stored
// back into the signature.
void verifyStoredToken(SignatureVerifier &verifier, SignatureProperties *properties, TimeStampToken &token,
                       int kind, const std::vector<std::vector<std::uint8_t>> &candidates, int algorithm,
                       const ASNgenTime &time, bool collect) {
    SigInfo r;
    verifyTimeStampToken(verifier.ctx, token.token, token.tokenInfo, &r, properties, candidates, algorithm,
                         &token.info.genTime, &time, verifier.pathBuildSwitch, collect, &verifier.itemsToArchive);
    keepVerdict(token, r);
    // Only SGN_OK writes the token back; one with SGN_PART_OK keeps its verdict, but the
    // signature's stored copy is not replaced.
    if (collect && r.status == SGN_OK) properties->replaceTimeStampToken(&token, kind);
}

}  // namespace

// Verifies the signature of a timestamp token with a nested verifier and leaves the verdict in
// `result`. `outerProperties` may be null, in which case the context alone offers validation data;
// `collector` may be null, in which case the token is completed but nothing is passed outward.
void verifyTimeStampSignature(ORVctx *ctx, ContentInfo<SignedData> &token, SignatureProperties *outerProperties,
                              const ASNgenTime *tokenTime, const ASNgenTime *verificationTime, bool pathBuildSwitch,
                              bool collect, ItemsToArchive *collector, SigInfo &result) {
    SignedData &signedData = token.content.inner;
    // A token must have exactly one signer; with none or several the pointer stays null and the
    // assertion below fails.
    SignerInfo *signer = signedData.signerInfos.GetCount() == 1 ? signedData.signerInfos.GetHead() : nullptr;
    VIDID_UNIT_ASSERT(signer != nullptr);
    SignaturePropertiesPkcs7 properties(ctx, &signedData, signer, true, false);
    SignatureVerifier nested(ctx);
    nested.collectValidationData = collect;
    nested.pathBuildSwitch = pathBuildSwitch;
    offerValidationData(ctx, outerProperties, nested);
    nested.verifySignatureETSI(&result, &properties, tokenTime, verificationTime);
    if (result.status != SGN_OK || !collect) return;
    // The token's SignedData in the message gains its own validation data.
    nested.completeLongForm(&properties);
    if (!collector) return;
    SignedCertificate *certificate = nullptr;
    // The authority's certificate is copied because the pointer refers to data reached through
    // `result`, while the collector keeps its entry beyond this call.
    if (result.getSignerCertificate(certificate) == 0 && certificate &&
        !collector->timestampValues.certificates.contains(*certificate))
        collector->timestampValues.addCertificate(std::make_shared<SignedCertificate>(*certificate));
    // Both levels of the nested verifier land in the timestamp level of the outer one, because
    // seen from the outer signature everything here belongs to a timestamp. The nested verifier
    // ends with this function, so its lists can be emptied.
    mergeValues(collector->timestampValues, nested.itemsToArchive.values);
    mergeValues(collector->timestampValues, nested.itemsToArchive.timestampValues);
}

// Verifies the tokens and marks the one that fixes the signature's time. The first counting token
// with SGN_OK wins; without one, the earliest partly verified token not later than the
// verification time is taken. The result is false only when the signer is not ready; true does not
// mean that a token was chosen.
bool SignatureVerifier::verifySignatureTimestamps(SigInfo *info, SignatureProperties *properties,
                                                  std::vector<std::shared_ptr<TimeStampToken>> &tokens,
                                                  const ASNgenTime *, const ASNgenTime *verificationTime) {
    if (!prepareSigner(info, properties)) return false;
    const ASNgenTime t = verificationTime ? ASNgenTime(*verificationTime) : clockTime();
    // Starting from the verification time keeps partly verified tokens with a later time from
    // being chosen.
    ASNgenTime best(t);
    bool positiveFound = false;
    TimeStampToken *chosen = nullptr;
    const bool verifyAll = ctx->cfgManager.getIntOption(ORVOPT_VERIFY_ALL_TIMESTAMPS) != 0;
    // Archive timestamps cover the signature timestamps as stored: they stay unchanged.
    const bool collect = collectValidationData && properties->getArchiveTimeStamps().empty();
    for (const std::shared_ptr<TimeStampToken> &token : tokens) {
        if (!token->verified) {
            VIDID_UNIT_ASSERT(digestToOidAndLen(token->imprintAlgorithm, nullptr, nullptr, nullptr));
            std::vector<std::uint8_t> expected;
            // The imprint is recomputed from the signature with the token's own hash algorithm and
            // is the single candidate the token is compared with.
            properties->computeSignatureTimeStampInput(token.get(), token->imprintAlgorithm, expected);
            verifyStoredToken(*this, properties, *token, SIGTS_SIGNATURE, {expected}, token->imprintAlgorithm, t,
                              collect);
        }
        // A signer with a qualified certificate needs a qualified token: with pathFlags 0x1 and
        // token->qualified 0, even an SGN_OK token does not count. Without that bit in pathFlags
        // either kind does.
        const bool counts = (token->status == SGN_PART_OK || token->status == SGN_OK) &&
                            (!(info->pathFlags & kQualifiedCertificate) || (token->qualified & kQualifiedCertificate));
        // Placed after the verification, so that with the verify-all option the remaining tokens
        // still get their verdicts although the choice is made.
        if (!counts || positiveFound) continue;
        if (token->status == SGN_OK) {
            chosen = token.get();
            best.copyValue(token->info.genTime);
            positiveFound = true;
            // An SGN_OK token replaces a partly verified choice whatever its time. With partial
            // tokens at 11:00 and 10:00 the choice is 10:00, but an SGN_OK token at 11:30 after
            // them takes over.
            if (!verifyAll) break;
        } else if (!best.lessThan(token->info.genTime)) {
            chosen = token.get();
            best.copyValue(token->info.genTime);
        }
    }
    if (chosen) chosen->chosen = true;
    return true;
}

// Walks the archive timestamps from the newest back, then verifies the signature at the time the
// oldest one proves. With a check in 2024 and tokens of 2020 and 2015, the first is verified for
// 2024, the second for 2020 and the signature for 2015, unless a timemark sets another time.
void SignatureVerifier::verifyArchiveForm(SigInfo *info, SignatureProperties *properties, const ASNgenTime *timemark,
                                          const ASNgenTime *verificationTime) {
    if (!prepareSigner(info, properties)) return;
    ASNgenTime t = verificationTime ? ASNgenTime(*verificationTime) : clockTime();
    bool first = true;
    bool incompleteNewest = false;
    int newestReason = 0;
    ReportStream &report = ctx->report;
    for (const std::shared_ptr<TimeStampToken> &token : properties->getArchiveTimeStamps()) {
        if (!token->verified) {
            const char *algorithm = algorithmNameById(token->imprintAlgorithm);
            const std::string caption = "Weryfikacja archiwalnego znacznika czasu (" +
                                        std::string(algorithm ? algorithm : "") + ", " +
                                        timeText(token->info.genTime) + ") na czas (UTC) " + timeText(t);
            ReportDocument section(&report, caption.c_str());
            // Only the newest one is covered by no other archive timestamp.
            verifyStoredToken(*this, properties, *token, SIGTS_ARCHIVE, token->imprintCandidates,
                              token->imprintAlgorithm, t, collectValidationData && first);
        }
        // An incomplete verdict is tolerated for the newest token alone and remembered for the
        // end; an older incomplete token, or one that fails, stops the chain with reason 20.
        if (first && token->status == SGN_PART_OK) {
            report << "Niepełna weryfikacja archiwalnego znacznika czasu: Powód: " + reasonText(token->reason);
            incompleteNewest = true;
            newestReason = token->reason;
        } else if (token->status != SGN_OK) {
            report.entry(ReportEntryTag::error()) << "Błąd weryfikacji archiwalnego znacznika czasu: ";
            if (token->status == SGN_PART_OK)
                report.entry(ReportEntryTag::warning()) << "Znacznik czasu niekompletnie zweryfikowany";
            else
                report.entry(ReportEntryTag::error())
                    << (token->status == SGN_INV ? "Znacznik czasu negatywnie zweryfikowany"
                                                 : "Brak możliwości przystąpienia do weryfikacji znacznika czasu");
            report.entry(ReportEntryTag::info()) << "Powód: " + reasonText(token->reason);
            info->status = SGN_NOT_VER;
            info->reason = kReasonArchiveTimestamp;
            return;
        }
        const int qualified = kQualifiedCertificate | kQualifiedDevice;
        // Both bits must be set, so pathFlags 0x3 gives the warning and 0x1 does not. The verdict
        // is not touched.
        if ((info->pathFlags & qualified) == qualified && !(token->qualified & kQualifiedCertificate))
            report.entry(ReportEntryTag::warning())
                << "Uwaga: archiwalny znacznik czasu jest niekwalifikowany, a certyfikat jest kwalifikowany ";
        // Must follow the token's own verification, which needs the time set by its predecessor. A
        // token verified earlier also moves the time on.
        t.copyValue(withoutFraction(token->info.genTime));
        first = false;
    }
    const ASNgenTime s = timemark ? ASNgenTime(*timemark) : t;
    // Returns at once while signerReady is still set from the call at the top.
    if (prepareSigner(info, properties)) {
        // A timestamp token's own signature is checked at the chain's time without a claimed time,
        // and a timemark has no effect on it.
        if (properties->requireSigningCertificate)
            verifyBasicForm(info, properties, nullptr, &t);
        else if (!properties->getSignatureTimeStamps().empty())
            verifyTimestampedForm(info, properties, &s, &s);
        else
            verifyBasicForm(info, properties, &s, &s);
    }
    // Lowers only a positive verdict; a worse one keeps its own status and reason.
    if (incompleteNewest && info->status == SGN_OK) {
        info->status = SGN_PART_OK;
        info->reason = newestReason;
    }
}
