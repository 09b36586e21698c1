// Any bytes as one answer of the update service: the first byte picks the
// transport error and the redirects behind the request, then lines of
// "Name: value" headers up to an empty line ("Location" becomes the redirect
// target), then the body. The evaluation never crashes, always says what
// happened, and follows a redirect only to a web address within the limit.

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QList>

#include "fuzz_support.h"
#include "src/qtgui/updatereply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1 || size > 65536) return 0;
    UpdateReplyData reply;
    const std::uint8_t control = data[0];
    static const int kErrors[] = {0, 0, 0, 0, 1, 2, 3, 5, 99, 105, 204, 299};
    reply.error = kErrors[control % 12];
    reply.errorString = QStringLiteral("error");
    reply.redirects = (control >> 4) % 8;
    reply.url = QUrl(QStringLiteral("http://updates.example/check"));
    const QByteArray input(reinterpret_cast<const char *>(data) + 1, static_cast<int>(size - 1));
    int at = 0;
    while (at < input.size()) {
        int end = input.indexOf('\n', at);
        if (end < 0) end = input.size();
        const QByteArray line = input.mid(at, end - at);
        at = end + 1;
        if (line.isEmpty()) break;
        const int colon = line.indexOf(':');
        const QByteArray name = colon < 0 ? line : line.left(colon);
        const QByteArray value = colon < 0 ? QByteArray() : line.mid(colon + 1).trimmed();
        if (name == "Location")
            reply.redirectTarget = QUrl(QString::fromUtf8(value));
        else
            reply.headers.append({name, value});
    }
    reply.body = at < input.size() ? input.mid(at) : QByteArray();

    const UpdateVerdict verdict = evaluateUpdateAnswer(reply);
    if (verdict.next.isValid()) {
        FUZZ_CHECK(!verdict.result.isValid());
        FUZZ_CHECK(reply.redirects < kMaxUpdateRedirects);
        const QString scheme = verdict.next.scheme();
        FUZZ_CHECK(scheme == QLatin1String("http") || scheme == QLatin1String("https"));
    } else {
        FUZZ_CHECK(verdict.result.isValid());
        FUZZ_CHECK(!verdict.message.isEmpty());
    }
    return 0;
}
