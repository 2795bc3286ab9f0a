#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>

class QHBoxLayout;
class QLineEdit;
class VemoCheckBox;
class VemoToolButton;

// The header line of a pane: disclosure triangle, optional on/off switch,
// a slot for a widget left of the name, the name (editable on a double
// click when allowed), a slot for a widget right of it, the pane's own
// extra header widget and the overflow ("more") button. It is a checkable
// button: checked is expanded, and a click on the free area toggles it.
class VemoPaneHeader : public QAbstractButton
{
    Q_OBJECT
public:
    explicit VemoPaneHeader(QWidget *parent = nullptr);
    ~VemoPaneHeader() override;

    void setHeaderName(const QString &name);
    QString headerName() const { return text(); }
    void setHeaderNameEditable(bool editable);
    bool isHeaderNameEditable() const { return mEditable; }
    // Opens the name editor (when editable); Return commits, Escape or an
    // unchanged name cancels.
    void beginEditName();
    bool isEditingName() const { return mEditor != nullptr; }

    VemoCheckBox *onOffCheckbox() const { return mOnOff; }
    void setOnOffVisible(bool visible);
    bool isOnOffVisible() const;
    // A hidden switch keeps its space, so names line up.
    void setOnOffRetainSizeWhenHidden(bool retain);

    // The header takes the widgets as children; a previous one is deleted
    // unless it is the same widget.
    void setLeftWidget(QWidget *widget);
    QWidget *leftWidget() const { return mLeft; }
    void setRightWidget(QWidget *widget);
    QWidget *rightWidget() const { return mRight; }
    void setExtraWidget(QWidget *widget);
    QWidget *extraWidget() const { return mExtra; }

    void setOverflowVisible(bool visible);
    bool isOverflowVisible() const;
    VemoToolButton *overflowButton() const { return mOverflow; }

    void setExpanded(bool expanded) { setChecked(expanded); }
    bool isExpanded() const { return isChecked(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user committed a new name in the editor.
    void headerNameEdited(const QString &name);
    void onOffToggled(bool on);
    // The overflow button was pressed; at is its bottom-left corner in
    // global coordinates.
    void overflowRequested(const QPoint &at);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeWidget(QPointer<QWidget> &slot, QWidget *widget, int layoutIndex);
    void endEditName(bool commit);
    QRect nameRect() const;

    QHBoxLayout *mLayout;
    VemoCheckBox *mOnOff;
    QPointer<QWidget> mLeft;
    QWidget *mNameSpace;
    QPointer<QWidget> mRight;
    QPointer<QWidget> mExtra;
    VemoToolButton *mOverflow;
    QLineEdit *mEditor = nullptr;
    bool mEditable = false;
};
