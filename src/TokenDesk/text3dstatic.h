#pragma once

// The 3-D text band at the top of the card manager's dialogs (control
// 1070) and its set-up.

#include <QIcon>
#include <QWidget>

class CText3DStatic : public QWidget {
public:
    explicit CText3DStatic(QWidget *parent = nullptr);

    void SetText(const QString &text);
    const QString &GetText() const { return m_text; }
    void SetIcon(const QIcon &icon);
    const QIcon &GetIcon() const { return m_icon; }
    int GetImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index) { m_imageIndex = index; }
    void SetTextFont(const QFont &font);
    void SetIconGap(int pixels);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QIcon m_icon;
    int m_imageIndex = -1;
    int m_gap = 8;
};

// Flags of SetupTitleStatic.
inline constexpr int kTitleSmallerFont = 0x1;

// Sets the band up: system colours, margins, "Trebuchet MS" of 14 points
// (kTitleSmallerFont) or 18, the text (a null text keeps it) and the image
// of the shared holder (-1 none, the previous one for a null text).
void SetupTitleStatic(CText3DStatic &title, const QString &text, int imageIndex, int flags);
