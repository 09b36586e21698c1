/*
 * Builds, verifies and collects one record per signer of a signed message. verifyAllSigners opens
 * a report element for each signer, makes the record, has a fresh verifier judge it and then moves
 * it into the list.
 */
#include "src/messages/signerverdict.h"

#include "libcms/sgndata.h"
#include "src/core/reportdocument.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/signaturepropertiespkcs7.h"
#include "src/messages/signatureverifier.h"

std::unique_ptr<SigInfo> signerRecord(ORVctx *ctx, SMIMEctx *msgCtx, SignedData &signedData, SignerInfo &signer,
                                      bool digestOptional) {
    auto record = std::make_unique<SigInfo>();
    record->properties =
        std::make_unique<SignaturePropertiesPkcs7>(ctx, msgCtx, &signedData, &signer, false, digestOptional);
    return record;
}

void verifyRecord(ORVctx *ctx, SignatureVerifier &verifier, SigInfo &record) {
    verifier.extraCertificateValues = ctx->docCertificateValues;
    verifier.extraRevocationValues = ctx->docRevocationValues;
    verifier.verifySignatureETSI(&record, record.properties.get(), nullptr, ctx->verifyTime.get());
}

void appendRecord(MsgInfo &list, std::unique_ptr<SigInfo> record) {
    // Keeps the minimum: a list at 2 that receives a record at 0 becomes 0.
    if (record->status < list.status) list.status = record->status;
    record->message = &list;
    list.AddTail(record.get());
    // Ownership is given up only after the list has the record, so an exception from AddTail would
    // still free it.
    record.release();
}

std::string signerElementPhrase(int number) { return "Podpis nr " + std::to_string(number); }

void verifyAllSigners(ORVctx *ctx, SMIMEctx *msgCtx, SignedData &signedData, bool digestOptional, MsgInfo &list) {
    int number = 0;
    for (ListPosition pos = signedData.signerInfos.GetHeadPosition(); pos;) {
        SignerInfo *signer = signedData.signerInfos.GetNext(pos);
        ReportDocument element(&ctx->report, signerElementPhrase(++number).c_str());
        std::unique_ptr<SigInfo> record = signerRecord(ctx, msgCtx, signedData, *signer, digestOptional);
        SignatureVerifier verifier(ctx);
        verifier.documentTimeStamps = ctx->docValidationData;
        // Verification comes before appending: if it throws, this record is destroyed and the list
        // holds only the earlier signers.
        verifyRecord(ctx, verifier, *record);
        appendRecord(list, std::move(record));
    }
}
