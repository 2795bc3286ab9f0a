#pragma once

// The develop persona's panes: the develop and transform groups' permanent
// bundles (tone and colour, transform, auto develop, details, lens
// correction), fixed in their pane order, and the develop module tips.
// The noise-reduction sub-view derives from it.

#include "edit/personas/PCSubView.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include "platform/widgets/VemoGettingStartedCtrlr.h"

class ZNCoreStackGroup;

class DPSubView : public QObject, public PCSubView
{
    Q_OBJECT
public:
    DPSubView();
    ~DPSubView() override;

    int attach(VemoPanes *header, VemoPanes *filters, IZNModuleCtrlr *controller) override;
    int showControls(bool createPaneWidgets) override;
    void applyEditorMode(int mode) override;
    bool isGroup(const QString &name) const override;
    // The noise-reduction bundle has no pane of its own: the Details pane
    // shows its settings, so its arrival refreshes that pane.
    int applyBundle(ZNCoreStackBundle *bundle, int index, bool createPaneWidget) override;
    bool isDevelop() const override { return true; }
    void tabSelected(ActivationContext &context) override;
    int didActivate() override;
    int willDeactivate() override;
    void showTips(bool force) override;
    bool isControlsPaneSelectable() const override { return false; }

    // Binds a pane to every visible bundle of the group (a pane of the
    // class already listed is rebound); stops at the first failure.
    virtual int populateGroup(ZNCoreStackGroup *group, bool createPaneWidgets);

    VemoGettingStartedCtrlr *tips() const { return mTips; }
    // The tips' setting: whether the develop tips were shown once.
    bool tipsShown() const;

public slots:
    // Brings forward the widgets the next tip points at.
    void showTipsWidgets(QStringList &inNewObjectNames);

protected:
    // The registered Details pane's frame in the filter container; null
    // when none shows.
    QWidget *detailsFrame() const;

private:
    QPointer<VemoGettingStartedCtrlr> mTips;
};
