#include "src/qtgui/updatecheck.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "src/qtgui/guiconfig.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/secretwipe.h"
#include "src/qtgui/updatereply.h"

namespace OVGuiUtils {

namespace {

// The request attribute that counts the redirects behind a request.
constexpr auto kRedirectsAttribute = QNetworkRequest::User;
// The answer is a few lines; a longer reply is cut off as a failed request.
constexpr qint64 kReplyLimit = 64 * 1024;

void postForm(QNetworkAccessManager *manager, const QUrl &url, int redirects)
{
    QString host;
    QString user;
    QString password;
    int port = 0;
    if (proxyForUrl(url.toString(), host, port, user, password) && !host.isEmpty())
        manager->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, host, static_cast<quint16>(port), user, password));
    wipeSecret(password);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // Redirects are judged here, one hop at a time.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(kRedirectsAttribute, redirects);
    QNetworkReply *reply = manager->post(request, QString::fromLatin1(updateRequestForm()).toLocal8Bit());
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kReplyLimit)
            reply->abort();
    });
}

}  // namespace

bool checkForUpdate(QNetworkAccessManager *manager, const GuiConfig &config)
{
    if (config.GuiUpdateHost.isEmpty() || config.GuiUpdateDoc.isEmpty())
        return false;
    QUrl url(QStringLiteral("http://") + config.GuiUpdateHost + QLatin1Char('/'));
    url.setPath(config.GuiUpdateDoc, QUrl::DecodedMode);
    postForm(manager, url, 0);
    return true;
}

void evaluateUpdateReply(QNetworkAccessManager *manager, QNetworkReply *reply, QString &message, QVariant &result)
{
    UpdateReplyData data;
    data.error = static_cast<int>(reply->error());
    data.errorString = reply->errorString();
    data.headers = reply->rawHeaderPairs();
    data.body = reply->read(kReplyLimit);
    data.url = reply->url();
    data.redirectTarget = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    data.redirects = reply->request().attribute(kRedirectsAttribute).toInt();
    const UpdateVerdict verdict = evaluateUpdateAnswer(data);
    if (verdict.next.isValid()) {
        reply->deleteLater();
        postForm(manager, verdict.next, data.redirects + 1);
        return;
    }
    message = verdict.message;
    result = verdict.result;
}

}  // namespace OVGuiUtils
