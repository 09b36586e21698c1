#pragma once

// The reader of the privacy-enhanced text form (RFC 1421 framing): a lexer
// over a sliding 256-byte window of the input and a recursive-descent parser
// that fills the message description `OrvInfo`.

#include <cstdint>

#include "libasn/asnsetl.h"
#include "libcms/envdata.h"
#include "libcms/sgndata.h"
#include "libx509/algid.h"

class GenericFile;

// The description of a text-form message. The signed part (digest
// algorithms, certificates, signer infos) is the SignedData this derives
// from, so that the signature checks read it as they read CMS.
class OrvInfo : public SignedData {
public:
    // 'E' ENCRYPTED, 'M' MIC-ONLY, 'S' ENCRYPTED with a binary body of stated length.
    int procType = 'M';
    // The DEK-Info algorithm; parameters: the IV as an OCTET STRING.
    AlgorithmIdentifier contentEncryption{0x30};
    // Key-transport recipients.
    ASNsetList<RecipientInfo> recipientInfos;
    // Stream offset just after the empty line that ends the header.
    std::int32_t headerEnd = 0;
    // The stated binary length ('S') or the length of the base64 body text.
    std::int32_t bodyLength = 0;
};

// Parser results.
inline constexpr int PEM_OK = 0;
inline constexpr int PEM_SYNTAX = 1;
inline constexpr int PEM_NO_MEMORY = 2;
inline constexpr int PEM_INPUT_ENDED = 3;
inline constexpr int PEM_DEK_ALGORITHM = 4;
inline constexpr int PEM_MIC_ALGORITHM = 5;

class PrivacyEnhancedReader {
public:
    // Resets the lexer over `input` from its position, reads the first
    // window and the first token: 0, or 3 when there is none.
    int begin(GenericFile *input);
    // The next token number; 0 at the end of the input.
    int nextToken();
    // Parses the whole message after begin into `info`: a parser result.
    int parse(OrvInfo &info);
    // After begin: a BEGIN line, a valid Proc-Type field and "Content-Domain: RFC822".
    bool isPrivacyEnhanced();

    // Text of the current token (the first 127 characters of a longer word).
    char token[128] = {};
    // Its length (that of the whole word).
    int tokenLength = 0;
    int current = 0;

private:
    // Bytes of the window at the read position: the byte `i` ahead, -1 past the input.
    int peek(int i) const;
    bool matches(const char *text) const;
    void consume(int n);
    // Consumes the rest of the line through its line feed (or to the end).
    void consumeLine();
    void refill();
    // Blanks and line ends; `stopAtEmptyLine` leaves the line end of an empty line.
    void skip(bool stopAtEmptyLine);
    // The line-start keywords at the read position; 0 when none matches.
    int lineStartToken();
    int anywhereToken();
    // The word at the read position as token 19 or 20; 29 (one byte taken) when there is none.
    int word();
    int headerToken();
    int bodyToken();
    int valueToken();

    // Parser steps.
    int expect(int t);
    // `t`, then the lexer reads a value.
    int expectBeforeValue(int t);
    // A base64 value into `out` (4,096 bytes): its length through `length`.
    int readValue(std::uint8_t *out, int &length);
    int procType(OrvInfo &info);
    int dekInfo(OrvInfo &info);
    int serialWord(ASNinteger &serial);
    int issuerValue(DistinguishedName &issuer, std::uint8_t *scratch);
    int certificateValue(OrvInfo &info, std::uint8_t *scratch, SignedCertificate *&added);
    int keyInfo(std::uint8_t *scratch, ASNoctstr *encryptedKey);
    int originator(OrvInfo &info, std::uint8_t *scratch);
    int micInfo(OrvInfo &info, SignerInfo &signer, std::uint8_t *scratch);
    int recipient(OrvInfo &info, std::uint8_t *scratch);
    int validateBody();

    std::int32_t headerEndPos = 0;
    std::int32_t bodyLengthValue = 0;
    GenericFile *input = nullptr;
    bool lengthStated = false;
    // Stream offset of window[windowPos].
    std::int32_t position = 0;
    std::uint8_t window[256] = {};
    int windowCount = 0;
    int windowPos = 0;
    int state = 0;
    bool crSeen = false;
    bool atEnd = false;
    bool atLineStart = true;
    std::int32_t lastWordEnd = 0;
    char carry[4] = {};
    int carryCount = 0;
};
