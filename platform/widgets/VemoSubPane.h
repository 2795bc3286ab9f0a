#pragma once

#include "platform/widgets/VemoFramePane.h"

class QAbstractButton;
class QHBoxLayout;
class QVBoxLayout;
class VemoCheckBox;

// One collapsible group inside a pane: a header line (disclosure triangle,
// title, optional on/off switch) over a body that holds the group's
// controls widget. A click on the header line folds or unfolds the body.
// Inside a VemoSubPanes its expanded state is kept in the preferences under
// its object name.
class VemoSubPane : public VemoFramePane
{
    Q_OBJECT
public:
    explicit VemoSubPane(QWidget *parent = nullptr);
    explicit VemoSubPane(const QString &title, QWidget *parent = nullptr);
    ~VemoSubPane() override;

    // An empty title hides the header line; the body then always shows.
    void setHeaderTitle(const QString &title);
    QString headerTitle() const;

    // The controls of the group; the body takes the widget as a child. A
    // previous controls widget is deleted.
    void setControls(QWidget *controls);
    QWidget *controls() const;
    // The widget that folds away: the controls with their indentation.
    QWidget *body() const;
    // Each level indents the controls by one step.
    void setBodyIndentationLevel(int level);
    int bodyIndentationLevel() const { return mIndentation; }

    // Folds or unfolds the body; paneExpandedChanged is emitted when the
    // state changes, whoever changed it.
    void setPaneExpanded(bool expanded) override;

    // The header's on/off switch; hidden until asked for.
    void setHeaderOnOffVisible(bool visible);
    bool isHeaderOnOffVisible() const;
    void setHeaderOnOffChecked(bool checked);
    bool headerOnOffChecked() const;
    // Sets the switch without headerOnOffCheckedChanged.
    void setHeaderOnOffCheckedAndBlockSignals(bool checked);
    void setHeaderOnOffEnabled(bool enabled);
    bool isHeaderOnOffEnabled() const;
    VemoCheckBox *headerOnOffCheckBox() const { return mOnOff; }
    QAbstractButton *headerButton() const;

signals:
    void paneExpandedChanged(bool expanded);
    void headerOnOffCheckedChanged(bool checked);

private:
    void updateBodyMargins();

    QAbstractButton *mHeader;
    QHBoxLayout *mHeaderLayout;
    VemoCheckBox *mOnOff;
    QWidget *mBody;
    QVBoxLayout *mBodyLayout;
    QWidget *mControls = nullptr;
    int mIndentation = 0;
};
