#pragma once

// What the renewal dialogs' offscreen tests share: typed child lookup, the
// file the system viewer was asked to open, and answering the file
// questions the dialogs ask.

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QObject>
#include <QString>
#include <QUrl>

#include <gtest/gtest.h>

#include "testsupport/qt/qttestapp.h"

template <class T>
T *child(QWidget &parent, const char *name) {
    T *found = parent.findChild<T *>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

inline QString u(const char *text) { return QString::fromUtf8(text); }

// Stands in for the system's PDF viewer while it lives: the local files
// asked for are recorded (openUrl then reports success).
class ViewerStandIn : public QObject {
    Q_OBJECT
public:
    ViewerStandIn() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~ViewerStandIn() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QStringList opened;

public slots:
    void open(const QUrl &url) { opened << url.toLocalFile(); }
};

// Answers the file questions: a QFileDialog gets `path` typed in (empty:
// cancelled); any other dialog is rejected.
inline std::function<void(QDialog &)> fileAnswer(const QString &path) {
    return [path](QDialog &dialog) {
        auto *files = qobject_cast<QFileDialog *>(&dialog);
        if (!files || path.isEmpty()) {
            dialog.reject();
            return;
        }
        ChooseInFileDialog(files, path);
    };
}
