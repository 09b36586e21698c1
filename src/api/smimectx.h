#pragma once

// The message-processing context: one CMS message created, read or extended
// from start to end through two processing stages. The cryptography is the
// key manager's; the context decides what goes into the CMS structures.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libcms/continfo.h"
#include "libcms/envdata.h"
#include "libcms/sgndata.h"
#include "libutils/src/memfile.h"
#include "src/api/orvmsgflags.h"
#include "src/api/orvobject.h"
#include "src/mime/base64codec.h"
#include "src/mime/protmsgpipe.h"
#include "src/mime/writesmimeheader.h"

struct ORVctx;
class ASNinteger;
class AlgorithmIdentifier;
class DistinguishedName;
class SignedCertificate;
class SignerInfo;
struct MsgProcessCtx;
class CertificatePath;
class KeyManager;
class ReportStream;
class SMimeMessageReader;

// The marker of a live message context, 16 characters.
inline constexpr char kSmimeCtxTag[17] = "OrvalisMsgCtx_07";

class SMIMEctx : public ORVObject {
public:
    SMIMEctx(bool decryptOnly, ReportStream *report);
    ~SMIMEctx() override;
    SMIMEctx(const SMIMEctx &) = delete;
    SMIMEctx &operator=(const SMIMEctx &) = delete;

    // ---- creating a message ----
    int processInit(int mode, GenericFile *out);
    int processStep(GenericFile *in, GenericFile *out);
    int processFinish(GenericFile *out);
    int pushContent(const std::uint8_t *data, int length, GenericFile *out);

    void prepareEncapContent(SignedData &signedData);
    void addDigestAlgorithm(SignedData &signedData, int hashId);
    void mergeSignedDataHeader(SignedData &target, SignedData &source);
    void copySignedData(SignedData &target, SignedData &source);
    static bool locateEncapsulatedContent(GenericFile &file, std::int64_t &seqStart, int &eocCount,
                                          std::int64_t &contentStart, std::int64_t &contentLength);

    MsgProcessCtx *activeMsgCtx();
    MsgProcessCtx *primaryMsgCtx();

    // The hash in force for the context's signatures and, when the user
    // certificate has an RSASSA-PSS key with parameters, the hash those name.
    std::vector<int> signingHashes();

private:
    // `length` random bytes from the key manager's generator for the header
    // writer: 0 or the engine code of the failure.
    int drawRandom(std::uint8_t *buffer, int length);
    // The inner MIME header is not (or no longer) to be written.
    bool innerHeaderSkipped();

public:

    // ---- signer information and signature value ----
    // Builds, signs (and timestamps when asked) one SignerInfo of the
    // context's signing key and appends it to `signedData`.
    int addSignerInfo(SignedData &signedData);
    // Version, identifiers, algorithms and the CAdES signed attributes.
    int fillSignerInfo(SignerInfo &signerInfo, int hashId, int scheme, DistinguishedName &issuer, ASNinteger &serial,
                       const std::uint8_t *certDigest, int certDigestLength, SignedCertificate *signerCert);
    // The messageDigest attribute and the signature over the signed
    // attributes; `certKeyAlgorithm` is the certificate's RSASSA-PSS key
    // algorithm whose parameters bind, or null.
    int createSignature(SignedData &signedData, SignerInfo &signerInfo, int hashId,
                        const AlgorithmIdentifier *certKeyAlgorithm);
    // The bare signature of the content digest into `signatureValue`.
    int createBareSignature(int hashId);
    // One id-aa-signatureTimeStampToken per token over the signature value.
    int addSignatureTimestamp(SignerInfo &signerInfo);
    int addTimestampsToAll(SignedData &signedData);
    int timestampCountersignatures(SignerInfo &signerInfo);
    // The content digest of `hashId`: the kept one when it is of that hash,
    // else finished from the active message state (and kept when none is).
    // 113 with its report entry when the state has no digest of that hash.
    int contentDigest(int hashId, std::vector<std::uint8_t> &out);

    // ---- session keys and recipients ----
    int decryptSessionKey(EncryptedContentInfo &encryptedContentInfo);

    // ---- updating and decoding an existing message ----

    // ---- countersignatures and forms on a stored message ----
    int addCountersignature(SignedData &signedData);
    int addForms(int mode);

    char tag[17] = {};
    ORVctx *orvCtx = nullptr;
    ORVctx *tsaCtx = nullptr;
    int countersignTarget = 0;
    std::uint8_t targetDigest[20] = {};
    std::vector<std::uint8_t> targetParentValue;
    int mode = 0;
    bool cmsMode = false;
    bool contentInfoOutput = false;
    bool rawCms = false;
    bool multipartSigned = false;
    bool readerSwitch = false;
    bool readerFlag1 = false;
    bool readerFlag2 = false;
    bool innerMimeHeader = true;
    bool base64Output = false;
    int readerCounter = 1;
    // Construction arguments of the S/MIME reader.
    bool decryptOnly = false;
    ReportStream *report = nullptr;
    // Shared ownership only so that the context's destructor does not need
    // the reader's definition; the context is its one owner.
    std::shared_ptr<SMimeMessageReader> reader;
    GenericFile *attachmentOut = nullptr;
    std::list<std::string> texts;
    char messageName[256] = "Orvalis message";
    SMIMEHeaderWriter writer;
    MemFile contentCopy;
    std::vector<std::uint8_t> messageDigest;
    int messageDigestAlgo = 0;
    ContentInfo<SignedData> signedMsg;
    bool signedMsgReady = false;
    ContentInfo<EnvelopedData> envelopedMsg;
    bool envelopedMsgReady = false;
    ContentInfo<SignedData> existingMsg;
    bool existingMsgReady = false;
    std::string signatureValue;
    ProtMsgPipe stage1;
    ProtMsgPipe stage2;
    std::vector<std::uint8_t> scratch;
    ASNsequenceList<ASNoctstr> deviceKeys;
    std::unique_ptr<std::vector<std::unique_ptr<CertificatePath>>> deviceRecipients;
    EncodeBase64 base64Encoder;
};
