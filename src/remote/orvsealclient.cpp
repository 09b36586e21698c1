// The client of the seal service's REST interface and the factory the seal
// operations take their client from.

#include "src/remote/orvsealclient.h"

#include <atomic>
#include <locale>
#include <sstream>
#include <string_view>

#include "labasic/lasecure.h"
#include "libutils/src/file.h"
#include "libutils/src/logger.h"
#include "libutils/src/memfile.h"
#include "radodevov/libx509/certificate.h"
#include "src/base/orvresultcodes.h"
#include "src/base/safefile.h"
#include "src/quenzellibs/abs_connection.h"
#include "src/remote/curltransfer.h"
#include "src/remote/remotetext.h"

namespace {

// Null selects OrvSealClient itself. The pointer is atomic because one thread may set it while
// another creates a client.
std::atomic<OrvSealClientFactory> sealClientFactory{nullptr};

// The service's name of an engine hash number; null for one it does not take.
const char *digestName(int hashAlgo) {
    // The numbers outside 3 to 5 give null, which must not reach requestText: there the result
    // becomes a string_view, and building one from null is undefined. sign makes that check first.
    switch (hashAlgo) {
        case 3: return "SHA256";
        case 4: return "SHA384";
        case 5: return "SHA512";
        default: return nullptr;
    }
}

int transportCode(CURLcode result) {
    switch (classifyCurlResult(result)) {
        case CurlOutcome::ok: return ORV_OK;
        case CurlOutcome::malformedUrl: return EORV_MALFORMAT_URL;
        case CurlOutcome::unreachable: return EORV_COULDNT_RESOLVE_HOST;
        case CurlOutcome::timeout: return EORV_TCP_TIMEOUT;
        case CurlOutcome::tlsConnect: return EORV_JPELT_SSL_ERROR;
        case CurlOutcome::certificate: return EORV_JPELT_SSL_CERT_ERROR;
        case CurlOutcome::other: break;
    }
    // Reached through CurlOutcome::other, so a libcurl failure outside the named classes still
    // ends as an error code.
    return EORV_CURL_ERROR;
}

// The code of the first service marker in an error body, 0 without one.
int markerCode(const std::string &body, bool inputSizeFlag) {
    // The size markers do not tell which part of the upload was too large, so the flag decides:
    // when set the input file is blamed, otherwise the request text with its picture.
    const int sizeCode = inputSizeFlag ? EORV_JPELT_INFILE_SIZE : EORV_JPELT_GRAPH_SIZE;
    const struct {
        const char *marker;
        int code;
    } kMarkers[] = {
        {"org.apache.tomcat.util.http.fileupload.impl.FileSizeLimitExceededException", sizeCode},
        {"org.apache.tomcat.util.http.fileupload.impl.SizeLimitExceededException", sizeCode},
        {"JPELT_SESSION_NOT_FOUND", EORV_JPELT_SESSION_NOT_FOUND},
        {"JPELT_SESSSION_EXPIRED", EORV_JPELT_SESSSION_EXPIRED},
        {"ErrorInvalidVisualizationRectangle", EORV_JPELT_INVALID_VISUALIZATION},
        {"ErrorInvalidVisualizationPage", EORV_JPELT_INVALID_VISUALIZATION},
        {"ErrorSignData", EORV_JPELT_CANNOT_SIGN_DOCUMENT},
        {"ErrorAddLongForm", EORV_JPELT_CANNOT_ADD_LONG_FORM},
    };
    // Rows are tried in table order, not by their position in the body: a body holding both
    // ErrorSignData and JPELT_SESSION_NOT_FOUND gives the session code, whichever stands first.
    // The match is literal, so a marker's case and spelling count.
    for (const auto &row : kMarkers)
        if (body.find(row.marker) != std::string::npos) return row.code;
    return 0;
}

int connectionTestCode(long status) {
    // Judges by the status alone; 404, 500 or any other status without a row ends as
    // EORV_CONNECTION_FAILED.
    switch (status) {
        case 200: return ORV_OK;
        case 400: return EORV_INV_ALIAS;
        case 401: return EORV_PASSWORD;
        case 403: return EORV_KEY_PERM;
        default: return EORV_CONNECTION_FAILED;
    }
}

// The last component of a path written with slashes or backslashes.
std::string lastComponent(const char *path) {
    const std::string_view text(path);
    // Both separators count on every platform: "C:\docs/a.pdf" gives "a.pdf". A name without a
    // separator is returned whole, and a path ending in one gives an empty text.
    const std::size_t slash = text.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

// `"name": "value"` with the value escaped.
void stringMember(std::ostringstream &out, const char *name, std::string_view value) {
    // Writes no separator, so the caller puts the comma between members. The name goes out
    // unescaped and must be plain text.
    out << '"' << name << "\": \"" << jsonEscape(value) << '"';
}

void numberMember(std::ostringstream &out, const char *name, double value) {
    // Unlike stringMember this brings its own leading comma, so it can never write the first
    // member of an object.
    out << ",\"" << name << "\": " << value;
}

std::string requestText(const SealSignOptions &options, const std::string &alias, const char *inFile,
                        const SealGraphicSignature *graphic) {
    std::ostringstream out;
    // JSON needs a point as decimal separator and no digit grouping. Under a global locale with a
    // decimal comma, 12.5 would otherwise go out as 12,5 and break the object.
    out.imbue(std::locale::classic());
    out << '{';
    stringMember(out, "signatureFormat", options.signatureFormat);
    out << ',';
    stringMember(out, "signatureType", options.signatureType);
    out << ',';
    stringMember(out, "signatureForm", options.signatureForm);
    out << ',';
    stringMember(out, "certificateAlias", alias);
    out << ',';
    stringMember(out, "systemId", "orvalis");
    out << ',';
    // Needs a digest number that digestName knows; 3, for example, sends "SHA256".
    stringMember(out, "digestAlgorithm", digestName(options.digestAlgorithm));
    // Only a detached seal names its file, and it does so without the directories, by the same
    // rule that names the uploaded part.
    if (options.signatureType == "DETACHED") {
        out << ',';
        stringMember(out, "detachedSignatureFileName", lastComponent(inFile));
    }
    if (graphic) {
        out << ", \"graphicSignature\" : {\"pageNum\": " << graphic->pageNum;
        numberMember(out, "x", graphic->x);
        numberMember(out, "y", graphic->y);
        numberMember(out, "imageHeight", graphic->imageHeight);
        numberMember(out, "imageWidth", graphic->imageWidth);
        numberMember(out, "onPdfHeight", graphic->onPdfHeight);
        numberMember(out, "onPdfWidth", graphic->onPdfWidth);
        out << ',';
        stringMember(out, "image", graphic->image);
        out << " }";
    }
    out << '}';
    return out.str();
}

// The multipart body of a seal request, released with the request.
class SealRequestBody {
public:
    // Builds two form parts, the file and then the JSON request, and hangs them on the client's
    // shared handle. libcurl keeps only pointers to the mime structure and the header list, so
    // this object must live until the transfer has finished.
    SealRequestBody(CURL *handle, const char *inFile, const std::string &request)
        : handle_(handle), mime_(curl_mime_init(handle)), headers_(curl_slist_append(nullptr,
                                                                                     "Content-Type: multipart/form-data")) {
        curl_mimepart *file = curl_mime_addpart(mime_);
        curl_mime_name(file, "file");
        // Only the path is recorded here; libcurl reads the file during the transfer, so it must
        // stay in place and unchanged until then.
        curl_mime_filedata(file, inFile);
        // Must follow curl_mime_filedata, which sets a file name of its own that this call
        // replaces. libcurl copies the text, so the temporary may go at once.
        curl_mime_filename(file, lastComponent(inFile).c_str());
        curl_mimepart *text = curl_mime_addpart(mime_);
        curl_mime_name(text, "request");
        curl_mime_data(text, request.data(), request.size());
        curl_easy_setopt(handle_, CURLOPT_POST, 1L);
        curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(handle_, CURLOPT_MIMEPOST, mime_);
    }
    ~SealRequestBody() {
        // Detach first, free afterwards: the handle outlives this object and would otherwise keep
        // pointers to freed memory. Switching back to GET matters because the client's other
        // requests use the same handle and do not choose a method themselves.
        curl_easy_setopt(handle_, CURLOPT_MIMEPOST, nullptr);
        curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(handle_, CURLOPT_HTTPGET, 1L);
        curl_mime_free(mime_);
        curl_slist_free_all(headers_);
    }
    SealRequestBody(const SealRequestBody &) = delete;
    SealRequestBody &operator=(const SealRequestBody &) = delete;

private:
    CURL *handle_;
    curl_mime *mime_;
    curl_slist *headers_;
};

}  // namespace

OrvSealClient::OrvSealClient(const std::string &address, const std::string &alias, const std::string &user,
                             const std::string &password)
    : address_(address), alias_(alias), user_(user), password_(password),
      maxBody_(QUENZELLIBS::Abs_Http_Connection::kDefaultMaxBody), transfer_(std::make_unique<CurlTransfer>()) {
    // Set once for the client's lifetime. All its requests share this handle, so an option that
    // belongs to a single request has to be undone after it, as SealRequestBody does.
    transfer_->applyConnectionOptions(user_, password_, requestTimeout_, connectTimeout_);
}

OrvSealClient::~OrvSealClient() {
    // The handle goes before the password is overwritten. The wipe has to happen in this body,
    // because the string's own destructor releases its buffer without clearing it.
    transfer_.reset();
    if (!password_.empty()) laSecureZero(password_.data(), password_.size());
}

int OrvSealClient::testConnection() {
    remoteLog(kLogInfo, "OrvSealClient::testConnection BEGIN urlAdress: " + address_ + " certificateAlias: " + alias_,
              "PARAMETERS");
    CurlAnswer answer(maxBody_);
    long status = 0;
    // The alias is encoded because it lands in the query: "A&B" must travel as "A%26B", or the
    // service would see a second parameter.
    const CURLcode result =
        transfer_->perform(address_ + "/login/check-login-credentials?alias=" + percentEncode(alias_), answer, status);
    std::string line = "OrvSealClient::testConnection : curl return code: " + std::to_string(result) +
                       " server return code: " + std::to_string(status);
    if (result != CURLE_OK) line += "\nerror description:\n" + describeCurlFailure(result, answer.errorBuffer);
    remoteLog(kLogInfo, line);
    // A libcurl failure takes precedence over the status, which means something only when the
    // transfer went through.
    const int code = result != CURLE_OK ? transportCode(result) : connectionTestCode(status);
    if (code != ORV_OK) remoteLog(kLogInfo, answer.body);
    return code;
}

SealResult OrvSealClient::getCertificate(SignedCertificate &certificate) {
    remoteLog(kLogInfo, "OrvSealClient::getCertificate BEGIN urlAdress: " + address_ + " certificateAlias: " + alias_,
              "PARAMETERS");
    CurlAnswer answer(maxBody_);
    long status = 0;
    const CURLcode result = transfer_->perform(address_ + "/certificate?alias=" + percentEncode(alias_), answer, status);
    MemFile received;
    // On status 200 the body is copied into `received`; on any other outcome it stays empty and
    // the code tells why.
    SealResult outcome = analyzeResult(result, answer.body, answer.errorBuffer, nullptr, &received, false);
    const std::int32_t length = received.GetSize();
    // An empty 200 answer skips the read: the code stays ORV_OK and `certificate` is left as it
    // was.
    if (outcome.code == ORV_OK && length > 0) {
        // The write in analyzeResult moved the position, so reading has to start again from the
        // first byte.
        received.Seek(0);
        if (certificate.read(received, length) <= 0) {
            remoteLog(kLogError,
                      "OrvSealClient::getCertificate : cannot save recived certificate to SignedCertificate object");
            outcome.code = EORV_USERCRT;
        }
    }
    remoteLog(kLogInfo, "OrvSealClient::getCertificate END return:" + std::to_string(outcome.code));
    return outcome;
}

int OrvSealClient::getMaxFileSize(int &limit) {
    remoteLog(kLogInfo, "OrvSealClient::getMaxFileSize BEGIN urlAdress: " + address_, "PARAMETERS");
    CurlAnswer answer(maxBody_);
    long status = 0;
    const CURLcode result = transfer_->perform(address_ + "/configuration", answer, status);
    MemFile received;
    const int code = analyzeResult(result, answer.body, answer.errorBuffer, nullptr, &received, false).code;
    if (code != ORV_OK) return code;
    // Becomes 0 when the answer names no usable limit, while the result code is still ORV_OK.
    limit = maxFileUploadSize(answer.body);
    remoteLog(kLogInfo, answer.body);
    remoteLog(kLogInfo, "OrvSealClient::getMaxFileSize return: " + std::to_string(code) +
                            " maxFileUploadSize: " + std::to_string(limit));
    return code;
}

SealResult OrvSealClient::sign(const char *inFile, const char *outFile, const SealSignOptions &options,
                               const SealGraphicSignature *graphic) {
    int limit = 0;
    // The limit is asked for anew for each seal. When that fails signing ends here, before the
    // input or output file is touched, with no HTTP status in the result.
    if (const int code = getMaxFileSize(limit)) return {code, 0, {}};
    std::int64_t inputSize = 0;
    {
        // The inner block closes the input again before libcurl opens it by name for the upload.
        File input;
        if (input.Open(inFile, "rb") != 0) return {EORV_OP_INFILE, 0, {}};
        inputSize = input.GetSize();
    }
    // Rejects a negative size, which the comparison with the limit would let through and the later
    // cast to size_t would turn into a huge number.
    if (inputSize < 0) return {EORV_RD_INFILE, 0, {}};
    if (inputSize > limit) return {EORV_JPELT_INFILE_SIZE, 0, {}};
    SafeFile output;
    output.removalMode = SafeFile::kDelete;
    if (!output.open(outFile, "wb")) return {EORV_OP_OUTFILE, 0, {}};
    // Must come before requestText, which cannot take an unknown digest.
    if (!digestName(options.digestAlgorithm)) return {EORV_UNSAPORTED_HASH_ALGO, 0, {}};
    const std::string url = address_ + "/sign";
    const std::string request = requestText(options, alias_, inFile, graphic);
    // The request text is held to the same limit as the file. With a limit of 0 a non-empty input
    // has already been refused above, and an empty one ends here. The cast relies on
    // getMaxFileSize never giving a negative limit.
    if (static_cast<std::size_t>(limit) < request.size()) return {EORV_JPELT_GRAPH_SIZE, 0, {}};
    CurlAnswer answer(maxBody_);
    long status = 0;
    CURLcode result;
    {
        // The block ends the form body right after the transfer and so returns the handle to GET;
        // the response code read later by analyzeResult survives this.
        const SealRequestBody body(transfer_->handle(), inFile, request);
        remoteLog(kLogInfo, "orvSealClient sign : send request to server " + url);
        remoteLog(kLogDebug, "orvSealClient sign : request: " + request);
        result = transfer_->perform(url, answer, status);
    }
    // Decides what a size marker in the answer means: 5000 bytes of input against a request of 300
    // blame the file, 200 bytes against a request of 90000 blame the picture.
    const bool inputSizeFlag = static_cast<std::size_t>(inputSize) >= request.size();
    SealResult outcome = analyzeResult(result, answer.body, answer.errorBuffer, outFile, &output, inputSizeFlag);
    // The output is committed only after a complete success. If the commit fails, the code changes
    // but httpStatus still shows 200.
    if (outcome.code == ORV_OK && !output.commit()) outcome.code = EORV_WR_OUTFILE;
    return outcome;
}

SealResult OrvSealClient::analyzeResult(int curlResult, const std::string &body, const char *errorBuffer,
                                        const char *outputPath, GenericFile *sink, bool inputSizeFlag) {
    const auto result = static_cast<CURLcode>(curlResult);
    if (result != CURLE_OK) {
        std::string description = describeCurlFailure(result, errorBuffer);
        remoteLog(kLogError, "OrvSealClient::analyzeResult ERROR : curl return value: " + std::to_string(curlResult) +
                                 " description:" + description);
        // The status is reported as 0 even if headers arrived before the failure, so callers can
        // tell a transport error from an error answer.
        return {transportCode(result), 0, std::move(description)};
    }
    long status = 0;
    // The status comes from the handle, not from the arguments, so this must run before the client
    // performs another request.
    curl_easy_getinfo(transfer_->handle(), CURLINFO_RESPONSE_CODE, &status);
    // No other 2xx status counts as success, since only a 200 body is taken as the result.
    if (status == 200) {
        // The sealed document is not reported as written when writing fails.
        if (sink && !body.empty() &&
            sink->Write(static_cast<std::int32_t>(body.size()), body.data()) != static_cast<std::int16_t>(0))
            return {EORV_WR_OUTFILE, status, {}};
        if (outputPath)
            remoteLog(kLogInfo, std::string("OrvSealClient::analyzeResult : save response to file: ") + outputPath);
        return {ORV_OK, status, {}};
    }
    int code = status == 401 ? EORV_AUTH_ERROR : EORV_SERVER_ERROR;
    // A known marker is more precise than the status and replaces even the 401 code: status 500
    // with ErrorSignData in the body gives EORV_JPELT_CANNOT_SIGN_DOCUMENT.
    if (const int marked = markerCode(body, inputSizeFlag)) code = marked;
    remoteLog(kLogError,
              "OrvSealClient::analyzeResult ERROR : response code: " + std::to_string(status) + " response: " + body);
    return {code, status, body};
}

void setOrvSealClientFactory(OrvSealClientFactory factory) { sealClientFactory.store(factory); }

std::unique_ptr<OrvSealClient> createOrvSealClient(const std::string &address, const std::string &alias,
                                                   const std::string &user, const std::string &password) {
    // Loaded once into a local, so the pointer tested is the pointer called even if another thread
    // changes the factory in between.
    if (const OrvSealClientFactory factory = sealClientFactory.load()) return factory(address, alias, user, password);
    return std::make_unique<OrvSealClient>(address, alias, user, password);
}
