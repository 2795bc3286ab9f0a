#pragma once

#include "platform/widgets/VemoWidget.h"

#include <QtCore/QList>
#include <QtCore/QSet>

class IVemoPanePreferences;
class VemoSubPane;

// A widget whose layout holds groups of controls (VemoSubPane). It keeps
// each group's expanded state in the pane preferences, under its own
// preference-pane name (its object name until one is given) and the
// group's object name, and a group takes the kept state when the
// preferences arrive or when the group is added later.
class VemoSubPanes : public VemoWidget
{
    Q_OBJECT
public:
    explicit VemoSubPanes(QWidget *parent = nullptr);
    ~VemoSubPanes() override;

    // Holds a reference to preferences; null lets go of it.
    virtual void setPreferences(IVemoPanePreferences *preferences);
    IVemoPanePreferences *preferences() const { return mPreferences; }
    void setPreferencePaneName(const QString &name);
    QString preferencePaneName() const;

    // The groups below this widget that belong to it (not to a nested
    // VemoSubPanes), in the order of the object tree.
    QList<VemoSubPane *> subPanes() const;
    // Marks the first and last visible group of the layout, and connects
    // the groups added since the last call and gives them their kept state.
    // Runs on show and soon after children are added.
    void updateSubPanes();

    // Selection mark of the whole widget, for bodies shown in a frame.
    void setSelectionState(int state);
    int selectionState() const { return mSelectionState; }

signals:
    void subPaneExpandedChanged(VemoSubPane *subPane, bool expanded);

protected:
    bool event(QEvent *event) override;

private slots:
    void onSubPaneExpanded(bool expanded);

private:
    void queueUpdate();
    void restore(VemoSubPane *subPane);
    void restoreAll();

    IVemoPanePreferences *mPreferences = nullptr;
    QString mPreferencePaneName;
    int mSelectionState = 0;
    bool mUpdateQueued = false;
    bool mRestoring = false;
    QSet<const QObject *> mKnown;
};
