#pragma once

// Every message box shown while it lives: its icon, title and text kept,
// the box closed at once with Ok.

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <vector>

class BoxRecorder {
public:
    BoxRecorder()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            texts.push_back(box->text());
            titles.push_back(box->windowTitle());
            icons.push_back(box->icon());
            box->done(QMessageBox::Ok);
        });
        timer_.start(10);
    }
    // "title | text" of each box.
    QStringList titledTexts() const
    {
        QStringList out;
        for (int i = 0; i < texts.size(); ++i)
            out.append(titles[i] + " | " + texts[i]);
        return out;
    }

    QStringList texts;
    QStringList titles;
    std::vector<QMessageBox::Icon> icons;

private:
    QTimer timer_;
};
