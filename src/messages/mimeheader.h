#pragma once

// One MIME header block (header fields up to the first empty line) read
// from a byte stream, possibly in several pieces. Only CR LF ends a line;
// a line starting with a space or tab continues the field before it. Kept:
// MIME-Version, Content-Type with its S/MIME parameters, the transfer
// encoding and the disposition with its filename; other fields are skipped.
// Results: MIME_OK, MIME_MORE_INPUT (the input ended inside the block; the
// next call goes on), MIME_READ_ERROR, MIME_HEADER_TOO_LONG,
// MIME_LINE_TOO_LONG, MIME_SYNTAX, MIME_BOUNDARY_TOO_LONG, MIME_NAME_TOO_LONG.

#include <memory>
#include <string>
#include <vector>

class GenericFile;

class MIMEHeader {
public:
    // contentType
    enum { TYPE_NONE, TYPE_TEXT, TYPE_IMAGE, TYPE_AUDIO, TYPE_VIDEO, TYPE_APPLICATION, TYPE_MESSAGE, TYPE_MULTIPART };
    // contentSubtype
    enum {
        SUBTYPE_OTHER,
        SUBTYPE_PLAIN,
        SUBTYPE_HTML,
        SUBTYPE_OCTET_STREAM,
        SUBTYPE_PKCS7_MIME,
        SUBTYPE_PKCS7_SIGNATURE,
        SUBTYPE_SIGNED,
        SUBTYPE_MIXED
    };
    // smimeType
    enum { SMIME_ABSENT, SMIME_ENVELOPED, SMIME_SIGNED };
    // transferEncoding
    enum { TE_ABSENT, TE_7BIT, TE_8BIT, TE_BINARY, TE_QUOTED_PRINTABLE, TE_IETF_TOKEN, TE_X_TOKEN, TE_BASE64 };
    // disposition
    enum { DISP_OTHER, DISP_ATTACHMENT, DISP_INLINE };

    static constexpr int kMaxBlock = 100000;
    static constexpr int kMaxLine = 50000;
    static constexpr int kMaxToken = 100;
    static constexpr int kMaxBoundary = 100;
    static constexpr int kMaxName = 256;

    MIMEHeader();
    virtual ~MIMEHeader();
    MIMEHeader(const MIMEHeader &) = delete;
    MIMEHeader &operator=(const MIMEHeader &) = delete;

    // Consumes bytes up to and including the empty line ending the block.
    virtual int read(GenericFile *in);
    // Back to the initial values; the line buffer is kept.
    void clear();

    int versionMajor = -1;
    int versionMinor = -1;
    int contentType = TYPE_NONE;
    int contentSubtype = SUBTYPE_OTHER;
    int smimeType = SMIME_ABSENT;
    int protocolIsSignature = 0;
    std::vector<int> micalg;  // engine hash numbers
    char boundary[kMaxBoundary + 1] = {};
    int boundaryLength = 0;
    char name[kMaxName + 1] = {};
    int nameLength = 0;
    int transferEncoding = TE_ABSENT;
    int disposition = DISP_OTHER;
    char filename[kMaxName + 1] = {};
    int filenameLength = 0;
    int bytesRead = 0;  // bytes consumed by the current block

    // Where the value of a Content-Type parameter stands in a stream.
    struct ParameterLocation {
        bool found = false;
        int start = -1;  // stream offsets of the value (inside quotes), end exclusive
        int end = -1;
        bool quoted = false;  // the value stands inside quotes that stay
        std::string value;    // a list joined with ","
    };

private:
    struct Query;
    friend int locateHeaderParameter(MIMEHeader &header, GenericFile *stream, const char *name,
                                     ParameterLocation &location);

    int readBlock(GenericFile *in, Query *query);
    int parseLine(Query *query);
    void resetReading();

    std::unique_ptr<char[]> lineBuffer;
    int lineLength = 0;
    bool crPending = false;
    bool lineEnded = false;
    char current = 0;
    bool havePending = false;
    bool versionSeen = false;
    bool typeSeen = false;
    bool encodingSeen = false;
    bool dispositionSeen = false;
};

// Reads the header block of `stream` from its start into `header` and finds
// the named Content-Type parameter (the first Content-Type field decides).
// Returns the result of the read.
int locateHeaderParameter(MIMEHeader &header, GenericFile *stream, const char *name,
                          MIMEHeader::ParameterLocation &location);
// Reads the header block of `stream` from its start into `header` and gives
// the stream offset where the value of the named Content-Type parameter
// begins (inside the quotes of a quoted value), -1 when it is absent.
// Returns the result of the read.
int findHeaderParameter(MIMEHeader &header, GenericFile *stream, const char *name, int &offset);
// The value of the named Content-Type parameter (a list joined with ",").
bool getHeaderParameter(GenericFile *stream, const char *name, std::string &value);
// Replaces the whole value of the named Content-Type parameter in the
// stream (quoted when it is no list of tokens; false for a value with a
// quote or a line end); the bytes after it follow the new value. A shorter
// value leaves the stream's old length.
bool setHeaderParameter(GenericFile *stream, const char *name, const std::string &value);
// Rewinds `source` and copies all of it to `destination`.
bool copyStream(GenericFile *destination, GenericFile *source);
