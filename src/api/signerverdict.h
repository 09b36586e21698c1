#pragma once

// The verdicts of the signers of a signed message: per SignerInfo a record
// with its signature properties, verified at the context's verification
// time within the report element "Podpis nr n".

#include <memory>

class MsgInfo;
class ReportStream;
class SigInfo;
class SignatureVerifier;
class SignedData;
class SignerInfo;
class SMIMEctx;
struct ORVctx;

// The report element "Podpis nr `number`", open for the life of the object.
class SignerReportElement {
public:
    SignerReportElement(ReportStream &report, int number);
    ~SignerReportElement();
    SignerReportElement(const SignerReportElement &) = delete;
    SignerReportElement &operator=(const SignerReportElement &) = delete;

private:
    ReportStream &report_;
    char phrase_[32];
};

// A record of `signer` of `signedData` owning its CMS signature properties
// (the content digests of `msgCtx`, or of the encapsulated content when it
// is null; no signing-certificate attribute required).
std::unique_ptr<SigInfo> signerRecord(ORVctx *ctx, SMIMEctx *msgCtx, SignedData &signedData, SignerInfo &signer,
                                      bool digestOptional);

// `verifier` judges `record` at the context's verification time; what it
// throws passes.
void verifyRecord(ORVctx *ctx, SignatureVerifier &verifier, SigInfo &record);

// Appends `record` to `list`, whose status becomes the lower of its own and the record's.
void appendRecord(MsgInfo &list, std::unique_ptr<SigInfo> record);

// Every signer of `signedData` in order, each in its element, appended to
// `list`; an exception of a verifier passes with the records so far in `list`.
void verifyAllSigners(ORVctx *ctx, SMIMEctx *msgCtx, SignedData &signedData, bool digestOptional, MsgInfo &list);
