#pragma once

// A language change to a language that marks every text: the translator
// answers "[[" source "]]" for whatever it is asked, so that a text still
// shown unmarked after the change was never translated or never set again.

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTranslator>
#include <QWidget>

#include <string>

class MarkingTranslator : public QTranslator {
public:
    QString translate(const char *, const char *source, const char *, int) const override {
        return QStringLiteral("[[") + QString::fromUtf8(source) + QStringLiteral("]]");
    }
    bool isEmpty() const override { return false; }
};

// Installed for its life; the language change reaches every window both ways.
class MarkedLanguage {
public:
    MarkedLanguage() {
        QCoreApplication::installTranslator(&translator_);
        QCoreApplication::processEvents();
    }
    ~MarkedLanguage() {
        QCoreApplication::removeTranslator(&translator_);
        QCoreApplication::processEvents();
    }
    MarkedLanguage(const MarkedLanguage &) = delete;
    MarkedLanguage &operator=(const MarkedLanguage &) = delete;

private:
    MarkingTranslator translator_;
};

// The texts that `root` and the widgets in it show unmarked, as
// "objectName: text" lines (empty when there is none): the window title,
// labels, buttons, group-box titles, placeholders and tooltips. Widgets hidden by their parent count too (they
// show once their page does); the texts in `values` (data, not wording) and
// texts with no letter are left out.
inline std::string unmarkedTexts(QWidget &root, const QStringList &values = {}) {
    QStringList found;
    const auto check = [&](const QObject *owner, const QString &text) {
        if (text.isEmpty() || text.contains(QLatin1String("[[")) || values.contains(text)) return;
        bool letter = false;
        for (const QChar c : text) letter = letter || c.isLetter();
        if (letter) found << owner->objectName() + QStringLiteral(": ") + text;
    };
    if (root.isWindow()) check(&root, root.windowTitle());
    QList<QWidget *> widgets = root.findChildren<QWidget *>();
    widgets.prepend(&root);
    for (QWidget *widget : widgets) {
        if (auto *label = qobject_cast<QLabel *>(widget)) check(label, label->text());
        if (auto *button = qobject_cast<QAbstractButton *>(widget)) check(button, button->text());
        if (auto *box = qobject_cast<QGroupBox *>(widget)) check(box, box->title());
        if (auto *edit = qobject_cast<QLineEdit *>(widget)) check(edit, edit->placeholderText());
        check(widget, widget->toolTip());
    }
    return found.join(QLatin1Char('\n')).toStdString();
}
