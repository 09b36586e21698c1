/*
 * Composes the MIME header texts of S/MIME messages and writes them to a stream or copies them
 * into a caller's buffer. Each stream header is built whole in a string and goes out in one write.
 * A clear-signed message needs three calls in order: writeMultipartSignedHeader draws the boundary
 * and opens the first part, writeSignaturePartHeader ends that part, and writeCloseDelimiter ends
 * the message. The last two reuse the boundary kept in the object and assert that it has its full
 * length. A flag that nothing here clears lets only one inner header through.
 */
#include "src/messages/writesmimeheader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "src/base/orvresultcodes.h"
#include "src/messages/micalg.h"

namespace {
constexpr const char kVididUnit[] = "src/mime/writesmimeheader";

constexpr int kBoundaryLetters = 38;

int writeText(GenericFile *out, const std::string &text) {
    return out->Write(static_cast<std::int32_t>(text.size()), text.data()) == 0 ? ORV_OK : EORV_WR_OUTFILE;
}

const char *encodingName(bool base64) { return base64 ? "base64" : "binary"; }

// The name as a quoted header value can hold it: control characters and
// double quotes would end the value or the header line early.
std::string quotableName(const char *name) {
    std::string text = name ? name : "";
    for (char &c : text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and be taken
        // for control characters; as it is, the non-ASCII bytes of a name pass unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '"') c = '_';
    }
    return text;
}

}  // namespace

SMIMEHeaderWriter::SMIMEHeaderWriter(RandomSource random) : random_(std::move(random)) {}

int SMIMEHeaderWriter::writeSmimeHeader(GenericFile *out, const char *smimeType, bool base64) {
    std::string text = "MIME-Version: 1.0\r\n"
                       "Content-Type: application/x-pkcs7-mime; \r\n"
                       "\tsmime-type=";
    text += smimeType;
    text += "; \r\n"
            "\tname=\"smime.p7m\"\r\n"
            "Content-Transfer-Encoding: ";
    text += encodingName(base64);
    text += "\r\n"
            "Content-Disposition: attachment;\r\n"
            "\tfilename=\"smime.p7m\"\r\n"
            "\r\n";
    return writeText(out, text);
}

int SMIMEHeaderWriter::writeEnvelopedHeader(GenericFile *out, bool base64) {
    return writeSmimeHeader(out, "enveloped-data", base64);
}

int SMIMEHeaderWriter::writeSignedHeader(GenericFile *out, bool base64) {
    return writeSmimeHeader(out, "signed-data", base64);
}

int SMIMEHeaderWriter::writeMultipartSignedHeader(GenericFile *out, const std::vector<int> &hashes) {
    // Two random bytes per letter keep the bias of the reduction below 1/4000.
    std::uint8_t drawn[2 * kBoundaryLetters];
    // Drawn before the object changes, so a failing source leaves an earlier boundary intact and
    // nothing written.
    if (const int result = random_(drawn, sizeof drawn); result != ORV_OK) return result;
    boundary[0] = boundary[1] = '-';
    // Each pair of bytes makes one letter, high byte first: 0x01 and 0x02 give 258, and 258 % 26 =
    // 24 is Y.
    for (int i = 0; i < kBoundaryLetters; ++i)
        boundary[2 + i] = static_cast<char>('A' + (drawn[2 * i] << 8 | drawn[2 * i + 1]) % 26);
    boundaryLength = 2 + kBoundaryLetters;
    boundary[boundaryLength] = '\0';

    std::string text = "MIME-Version: 1.0\r\nContent-Type: multipart/signed; micalg=";
    std::vector<int> named;
    for (int hash : hashes) {
        if (std::find(named.begin(), named.end(), hash) != named.end()) continue;
        const char *name = micalgName(hash);
        VIDID_UNIT_ASSERT_TEXT(name != nullptr, "false");
        if (!named.empty()) text += ',';
        text += name;
        named.push_back(hash);
    }
    // An empty micalg would make a header no reader accepts.
    VIDID_UNIT_ASSERT(!named.empty());
    // The value already starts with two hyphens, so the delimiter line, which puts two more in
    // front, starts with four.
    const std::string value(boundary, static_cast<std::size_t>(boundaryLength));
    text += ";\r\n\tprotocol=\"application/x-pkcs7-signature\";\r\n\tboundary=\"" + value + "\"\r\n\r\n--" + value +
            "\r\n";
    return writeText(out, text);
}

// `length` is the room on entry and the text's size on success, with no closing zero added. When
// the room is too small, both the flag and `length` stay as they were, so the call can be repeated
// with a larger buffer.
int SMIMEHeaderWriter::writeInnerHeader(void *buffer, int &length, const std::string &text) {
    if (innerHeaderWritten) return ORV_OK;
    if (!buffer || length < 0 || text.size() > static_cast<std::size_t>(length)) return EORV_BUFF_TO_SHORT;
    std::memcpy(buffer, text.data(), text.size());
    length = static_cast<int>(text.size());
    innerHeaderWritten = true;
    return ORV_OK;
}

int SMIMEHeaderWriter::writeFileContentHeader(void *buffer, int &length, bool base64, const char *name) {
    if (innerHeaderWritten) return ORV_OK;
    const std::string quoted = quotableName(name);
    std::string text = "Content-Type: application/octet-stream;\r\n\tname=\"" + quoted +
                       "\"\r\n"
                       "Content-Transfer-Encoding: ";
    text += encodingName(base64);
    text += "\r\nContent-Disposition: attachment;\r\n\tfilename=\"" + quoted + "\"\r\n\r\n";
    return writeInnerHeader(buffer, length, text);
}

int SMIMEHeaderWriter::writeTextContentHeader(void *buffer, int &length) {
    return writeInnerHeader(buffer, length,
                            "Content-Type: text/plain; charset=\"us-ascii\"\r\n"
                            "Content-Transfer-Encoding: binary\r\n"
                            "\r\n");
}

int SMIMEHeaderWriter::writeSignaturePartHeader(GenericFile *out, bool base64) {
    VIDID_UNIT_ASSERT(boundaryLength == 2 + kBoundaryLetters);
    // The leading CR LF belongs to the delimiter and not to the signed content before it, so it
    // must not enter that content's digest.
    std::string text = "\r\n--" + std::string(boundary, static_cast<std::size_t>(boundaryLength)) +
                       "\r\n"
                       "Content-Type: application/x-pkcs7-signature; name=\"smime.p7s\"\r\n"
                       "Content-Disposition: attachment; filename=\"smime.p7s\"\r\n"
                       "Content-Transfer-Encoding: ";
    text += encodingName(base64);
    text += "\r\n\r\n";
    return writeText(out, text);
}

int SMIMEHeaderWriter::writeCloseDelimiter(GenericFile *out) {
    VIDID_UNIT_ASSERT(boundaryLength == 2 + kBoundaryLetters);
    // The two hyphens after the boundary tell the end of the message from the start of another
    // part.
    return writeText(out, "\r\n--" + std::string(boundary, static_cast<std::size_t>(boundaryLength)) + "--\r\n");
}
