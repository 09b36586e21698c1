#pragma once

// The update service's request form and the evaluation of one finished
// answer, free of the network classes (Qt Core only) so that any answer can
// be judged without a connection.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariant>

// Redirects followed for one update check; the next one ends the check.
inline constexpr int kMaxUpdateRedirects = 5;

// One finished answer as the network layer hands it over.
struct UpdateReplyData {
    int error = 0;  // QNetworkReply::NetworkError
    QString errorString;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QUrl url;             // where the request went
    QUrl redirectTarget;  // empty when the answer is no redirect
    int redirects = 0;    // redirects already followed to reach `url`
};

struct UpdateVerdict {
    QString message;  // rich text
    QVariant result;  // invalid: only redirected (see `next`); true: up to date; false otherwise
    QUrl next;        // the address to post the form to again, when valid
};

// "progname=...&progvers=...&progcomp=...&progos=...&progosversion=...".
QByteArray updateRequestForm();
// The body decoded by the charset of the "Content-Type" header; UTF-8
// when it names none or an unknown one.
QString updateReplyBody(const UpdateReplyData &reply);
UpdateVerdict evaluateUpdateAnswer(const UpdateReplyData &reply);
