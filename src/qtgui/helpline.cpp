/*
 * Reads the help line's telephone number and e-mail address from the remote-service settings at
 * each call and joins them into one translated sentence for the user.
 */
#include "src/qtgui/helpline.h"

#include <QObject>

#include "src/remote/soapruntime.h"

std::string helplinePhone() { return remote::remoteServiceSetting(kHelplinePhoneSetting, kDefaultHelplinePhone); }

std::string helplineMail() { return remote::remoteServiceSetting(kHelplineMailSetting, kDefaultHelplineMail); }

QString helplineHint() {
    return QObject::tr("Skontaktuj się z infolinią Dalmoro pod numerem tel. ") + QString::fromStdString(helplinePhone()) +
           QObject::tr(" lub wysyłając mail na adres ") + QString::fromStdString(helplineMail()) + ".";
}
