#pragma once

#include <QtWidgets/QPushButton>

// A push button drawn in the theme: a rounded face in the button colour, or
// in the accent colour for the primary style, lighter under the mouse and
// darker while pressed. The text-only style drops the face and shows the
// text in the accent colour, like a link.
class VemoButton : public QPushButton
{
    Q_OBJECT
public:
    // Button styles; only the lowest byte selects the look, higher bits are
    // left to the caller.
    enum Style {
        StyleNormal = 0,
        StylePrimary = 1,
        StyleFlat = 2, // face only under the mouse or while pressed
    };

    explicit VemoButton(QWidget *parent = nullptr);
    explicit VemoButton(const QString &text, QWidget *parent = nullptr);

    void setButtonStyle(int style);
    int buttonStyle() const { return mStyle; }
    void setTextOnlyStyle(bool textOnly);
    bool textOnlyStyle() const { return mTextOnly; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // The glyph drawn in place of an icon when the button has none; nothing
    // by default.
    virtual void paintFallbackIcon(QPainter &painter, const QRectF &rect, const QColor &color);
    virtual bool hasFallbackIcon() const { return false; }

private:
    int mStyle = StyleNormal;
    bool mTextOnly = false;
};
