#pragma once

// The fixed MIME texts around S/MIME output: outer headers of enveloped,
// signed and clear-signed (multipart/signed) messages, the inner header in
// front of the protected content, the signature part's header and the close
// delimiter. Every line ends with CR LF.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class GenericFile;

class SMIMEHeaderWriter {
public:
    // Fills the buffer with random bytes: 0, or the engine code of the
    // failure. The message context draws them from the key manager's generator.
    using RandomSource = std::function<int(std::uint8_t *buffer, int length)>;

    explicit SMIMEHeaderWriter(RandomSource random);
    virtual ~SMIMEHeaderWriter() = default;
    SMIMEHeaderWriter(const SMIMEHeaderWriter &) = delete;
    SMIMEHeaderWriter &operator=(const SMIMEHeaderWriter &) = delete;

    // The stream writers return 0 or EORV_WR_OUTFILE.
    int writeEnvelopedHeader(GenericFile *out, bool base64);
    int writeSignedHeader(GenericFile *out, bool base64);
    // Makes a new boundary ("--" and 38 random capital letters), then writes
    // the outer header with micalg naming the distinct hashes in list order
    // and the first delimiter. Also the random source's code. An empty list
    // or a hash number without a micalg name is an assertion failure.
    int writeMultipartSignedHeader(GenericFile *out, const std::vector<int> &hashes);
    // Inner headers into `buffer` of `length` bytes (on return the text's
    // length): 0, or EORV_BUFF_TO_SHORT with nothing marked written. Once an
    // inner header was written both return 0 and leave buffer and length.
    // A null name gives empty name and filename values.
    int writeFileContentHeader(void *buffer, int &length, bool base64, const char *name);
    int writeTextContentHeader(void *buffer, int &length);
    // These two need the boundary of writeMultipartSignedHeader.
    int writeSignaturePartHeader(GenericFile *out, bool base64);
    int writeCloseDelimiter(GenericFile *out);

    bool innerHeaderWritten = false;
    char boundary[100] = {};
    int boundaryLength = 0;

private:
    int writeSmimeHeader(GenericFile *out, const char *smimeType, bool base64);
    int writeInnerHeader(void *buffer, int &length, const std::string &text);

    RandomSource random_;
};
