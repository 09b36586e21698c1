#pragma once

// Plays the user through whole renewals: every modal window shown while the
// driver lives is answered, in the order it comes, by the step registered
// for its class (a dialog's class name) or, for a message box, by the
// question policy. The usual steps fill in and accept each renewal dialog;
// a test replaces the ones it is about. What came is kept in `seen`, the
// boxes in `boxes`.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "src/qtgui/tests/modalanswerer.h"
#include "testsupport/qt/qttestapp.h"

namespace recerttest {

class RenewalDriver {
public:
    using Step = std::function<void(QDialog &)>;
    // Answers a question box (one with a Yes button) by its text.
    using Question = std::function<QMessageBox::StandardButton(const QString &text)>;

    // Application files the dialogs save go to `folder`.
    explicit RenewalDriver(const std::filesystem::path &folder) : folder_(folder) {
        usualSteps();
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start(20);
    }

    void on(const std::string &className, Step step) { steps_[className] = std::move(step); }
    Question question = [](const QString &) { return QMessageBox::No; };
    // The renewal code typed into the code dialog.
    QString code = QStringLiteral("KOD-RENEWAL-1");
    QString installCode = QStringLiteral("123456");
    QString email = QStringLiteral("jan.kowalski@example.pl");
    QString phone = QStringLiteral("600100200");
    // The path typed into the next file question (empty: a new file in the folder).
    QString nextFile;

    // Class names of the dialogs and "box: <text>" of the boxes, in order.
    std::vector<std::string> seen;
    std::vector<ShownBox> boxes;
    // The texts of the renewal's information dialogs, in order.
    std::vector<std::string> information;
    std::string trail() const {
        std::string out;
        for (const std::string &s : seen) out += s + "\n";
        return out;
    }
    int count(const std::string &entry) const {
        int n = 0;
        for (const std::string &s : seen) n += s == entry;
        return n;
    }
    // The files saved through the file questions.
    std::vector<std::string> saved;

    // Helpers for steps.
    template <class T>
    static T *find(QWidget &parent, const char *name) {
        return parent.findChild<T *>(QLatin1String(name));
    }
    static void click(QWidget &parent, const char *name) {
        if (auto *button = find<QAbstractButton>(parent, name)) button->click();
    }
    static std::string labels(QWidget &dialog) {
        std::string out;
        for (QLabel *label : dialog.findChildren<QLabel *>())
            if (!label->text().isEmpty() && label->pixmap() == nullptr)
                out += (out.empty() ? "" : " | ") + label->text().toStdString();
        return out;
    }

private:
    void usualSteps() {
        on("RecertificationCodeDialog", [this](QDialog &d) {
            find<QLineEdit>(d, "textEditRecertificationCode")->setText(code);
            click(d, "continueButton");
        });
        on("RecertificationParametersDialog", [](QDialog &d) { click(d, "nextButton"); });
        on("RecertificationTimeDialog", [](QDialog &d) { click(d, "dateNowButton"); });
        on("InformationDialog", [this](QDialog &d) {
            information.push_back(labels(d));
            click(d, "nextButton");
        });
        on("RecertificationContractDialog", [](QDialog &d) {
            auto *next = find<QAbstractButton>(d, "nextButton");
            if (next && !next->isHidden())
                next->click();
            else
                click(d, "saveContractButton");
        });
        on("MailDialog", [this](QDialog &d) {
            find<QLineEdit>(d, "mailLineEdit")->setText(email);
            find<QLineEdit>(d, "phoneLineEdit")->setText(phone);
            click(d, "nextButton");
        });
        on("AcceptRecertificationParametersDialog", [](QDialog &d) { click(d, "nextButton"); });
        on("RecertZVeraActivationDialog", [this](QDialog &d) {
            click(d, "nextButton");
            find<QLineEdit>(d, "installCodeLineEdit")->setText(installCode);
            click(d, "nextButton");
        });
        on("RecertificationSaveCertificateDialog", [](QDialog &d) {
            click(d, "saveCertButton");
            click(d, "nextButton");
        });
        on("QFileDialog", [this](QDialog &d) {
            QString path = nextFile;
            nextFile.clear();
            if (path.isEmpty())
                path = QString::fromStdString((folder_ / ("file-" + std::to_string(saved.size()) + ".bin")).string());
            saved.push_back(path.toStdString());
            ChooseInFileDialog(static_cast<QFileDialog *>(&d), path);
        });
    }

    // RENEWAL_DRIVER_TRACE set: every window on stderr as it comes.
    void note(const std::string &entry) {
        seen.push_back(entry);
        if (std::getenv("RENEWAL_DRIVER_TRACE")) std::fprintf(stderr, "driver: %s\n", entry.c_str());
    }

    void answer() {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == busy_) return;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxes.push_back({box->icon(), box->windowTitle(), box->text()});
            note("box: " + box->text().toStdString());
            QAbstractButton *button = nullptr;
            if (box->button(QMessageBox::Yes)) button = box->button(question(box->text()));
            if (!button) button = box->button(QMessageBox::Ok);
            if (button)
                button->click();
            else
                box->reject();
            return;
        }
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (!dialog) return;
        const std::string name = dialog->metaObject()->className();
        // A step that leaves its dialog open is not run for ever.
        repeats_ = dialog == last_ ? repeats_ + 1 : 0;
        last_ = dialog;
        if (repeats_ > 20) {
            seen.push_back("stuck: " + name);
            dialog->done(QDialog::Rejected);
            return;
        }
        note(name);
        // Run outside the poll's own slot: Qt does not fire a timer again
        // while its slot runs, and a step may open a nested modal window.
        QWidget *outer = busy_;
        busy_ = dialog;
        QTimer::singleShot(0, dialog, [this, dialog, name, outer] {
            const auto step = steps_.find(name);
            if (step != steps_.end())
                step->second(*dialog);
            else
                dialog->reject();
            busy_ = outer;
        });
    }

    std::filesystem::path folder_;
    std::map<std::string, Step> steps_;
    QWidget *busy_ = nullptr;
    QDialog *last_ = nullptr;
    int repeats_ = 0;
    QTimer timer_;
};

}  // namespace recerttest
