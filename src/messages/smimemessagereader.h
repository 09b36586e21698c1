#pragma once

// S/MIME meaning for what the MIME reader delivers. Read mode: enveloped
// data is decrypted through the primary stage, signed data and
// multipart/signed verified through the second stage, and an inner MIME
// message goes to a nested reader. Adding mode (the context's addingFlag):
// the existing message is copied to the output, micalg extended and the
// signature re-encoded through the update family of the primary stage.

#include <memory>
#include <vector>

#include "src/messages/mimemessagereader.h"

class ReportStream;

class SMimeMessageReader : public MimeMessageReader {
public:
    // Nested readers refused beyond this value of the context's readerCounter.
    static constexpr int kMaxReaderCounter = 3;

    SMimeMessageReader(SMIMEctx *ctx, bool decryptOnly, ReportStream *report);
    ~SMimeMessageReader() override;

    int onHeader(MIMEHeader &h) override;
    int onMultipartSigned() override;
    int onBodyStart() override;
    int onBodyData(GenericFile &data) override;
    int onBodyEnd(GenericFile &data) override;
    int onAttachmentStart(MIMEHeader &h) override;
    int onAttachmentData(GenericFile &data) override;
    int onAttachmentEnd(GenericFile &data) override;
    int onSignatureHeader(MIMEHeader &h) override;
    int onSignatureData(GenericFile &data, bool final, bool &done) override;

    // Puts the name of `hash` (engine hash number) in front of the micalg
    // list of the outer header in headerCopy, once per hash: 0 or
    // EORV_INV_ORV_MSG with an error entry. A number without a name is an
    // assertion failure.
    int AddMicalgToHeaderBuf(int hash);

    std::vector<int> micalgAdded;
    int flags = 0;
    std::unique_ptr<SMimeMessageReader> nested;
    bool restartUpdate = true;
    bool decryptOnly;
    ReportStream *report;

private:
    bool adding() const;
    int openSession(std::uint32_t mode);
    int errorEntry(const char *text);
    int writeText(const char *text);
    int writeBoundaryLine(bool close);
    void prepareNewSignedData();
    int readStep(GenericFile &data, GenericFile &out);
    int passOn(GenericFile &data);

    // A pkcs7-mime body without a disposition that is decrypted or verified
    // all the same.
    bool cmsBody = false;
};

// Whether `in` (at position 0) begins with an S/MIME header; `kind` 0 plain
// text, 1 enveloped (also pkcs7-mime without smime-type), 2 signed
// (pkcs7-mime signed-data or multipart/signed). The stream is rewound.
bool probeSmime(GenericFile *in, int &kind);
