#pragma once

#include <QtWidgets/QToolButton>

#include <functional>

// A tool button drawn in the theme. Its face is transparent until the mouse
// is over it; the highlighted background fills it with the accent colour.
// Icons can be recoloured in the theme's text colour (tinting), and on a
// highlighted face the icon can be cut out of the fill (punch-out) instead
// of drawn on top of it. A button may carry a large tool tip (title,
// animation, text, help link) that shows instead of the plain one when the
// application's large-tool-tip preference is on.
class VemoToolButton : public QToolButton
{
    Q_OBJECT
public:
    // States in which the icon is tinted; TintAll tints in every state.
    enum IconTint {
        TintNormal = 0x0100,
        TintHover = 0x0200,
        TintPressed = 0x0400,
        TintChecked = 0x0800,
        TintDisabled = 0x1000,
        TintAll = 0xFF00,
    };
    // 0: highlighted exactly while checked; 1: never highlighted; 2: always.
    enum BackgroundStyle {
        BackgroundFollowsCheck = 0,
        BackgroundNormal = 1,
        BackgroundHighlighted = 2,
    };
    // Place in a group of buttons of a tool well, which decides the rounded
    // corners: 3 alone, 4 first, 5 middle, 6 last. Other values round all
    // corners.
    enum ButtonStyle {
        ButtonSingle = 3,
        ButtonFirst = 4,
        ButtonMiddle = 5,
        ButtonLast = 6,
    };

    explicit VemoToolButton(QWidget *parent = nullptr);

    void setIconTintingFlags(int flags);
    int iconTintingFlags() const { return mTintFlags; }
    void setIconPunchOut(bool punchOut);
    bool iconPunchOut() const { return mPunchOut; }
    void setBackgroundStyle(int style);
    int backgroundStyle() const { return mBackgroundStyle; }
    bool isHighlighted() const;
    // One of the widget library's numbered images (see VemoButtonImageGlyph)
    // becomes the button's icon.
    void setButtonImage(int image);
    int buttonImage() const { return mButtonImage; }
    void setButtonStyle(int style);
    int buttonStyle() const { return mButtonStyle; }

    void setLargeToolTip(const QString &title, const QString &animationPath, const QString &text,
                         const QString &helpUrl);
    bool hasLargeToolTip() const { return !mLargeTitle.isEmpty(); }
    // The rich text the large tool tip shows.
    QString largeToolTipHtml() const;

    // Where every tool button asks, at each tool tip, whether large tool
    // tips are wanted. Without a preference they are not.
    static void setShowLargeToolTipPref(std::function<bool()> pref);
    static bool showLargeToolTips();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int mTintFlags = 0;
    bool mPunchOut = false;
    int mBackgroundStyle = BackgroundFollowsCheck;
    int mButtonImage = 0;
    int mButtonStyle = 0;
    QString mLargeTitle;
    QString mLargeAnimation;
    QString mLargeText;
    QString mLargeHelpUrl;
};
