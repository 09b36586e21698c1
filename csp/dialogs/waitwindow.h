#pragma once

// The provider's wait window: modeless, top-most, its text in bold Arial of
// 20 pixels ("Proszę czekać ...." for an empty text). Shown by the
// provider's WaitDlg while a login waits on the reader or on a remote token.

#include <QWidget>

#include <string>

class QLabel;

namespace csp {

class WaitWindowView : public QWidget {
public:
    static constexpr const char *kDefaultText = "Proszę czekać ....";
    explicit WaitWindowView(const std::string &text, bool topMost, QWidget *owner = nullptr);
    QString text() const;

private:
    QLabel *label_ = nullptr;
};

}  // namespace csp
