#pragma once

// The update check over the network: the form posted to the maker's update
// service and each finished answer judged (updatereply.h); redirects are
// posted again through the same manager.

#include <QString>
#include <QVariant>

class GuiConfig;
class QNetworkAccessManager;
class QNetworkReply;

namespace OVGuiUtils {

// Posts the update form to "http://" + GuiUpdateHost + GuiUpdateDoc, through
// the engine's proxy for that address. False (nothing sent) when the host or
// the document is not configured.
bool checkForUpdate(QNetworkAccessManager *manager, const GuiConfig &config);
// Judges one finished answer of a check; `message` and `result` as
// UpdateVerdict. A redirect followed leaves both empty, schedules `reply`
// for deletion and posts the form again; the answer comes to the same slot.
void evaluateUpdateReply(QNetworkAccessManager *manager, QNetworkReply *reply, QString &message, QVariant &result);

}  // namespace OVGuiUtils
