#pragma once

// The blending editor of a filter, shown as the Blending tab of a filter
// pane. This is its binding part: it follows a module controller and a
// stack bundle and is enabled only while it has both a stack controller
// and a bundle. The blending controls come with the blending work.

#include <QtWidgets/QWidget>

class IZNModuleCtrlr;
class ZNCoreStackBundle;
class ZNCoreStackCtrlr;

class ZNCoreStackBlendView : public QWidget
{
    Q_OBJECT
public:
    explicit ZNCoreStackBlendView(QWidget *parent = nullptr);
    ~ZNCoreStackBlendView() override;

    void setModuleCtrlr(IZNModuleCtrlr *moduleCtrlr) { mModuleCtrlr = moduleCtrlr; }
    IZNModuleCtrlr *moduleCtrlr() const { return mModuleCtrlr; }
    // Binds the view; nulls unbind it.
    void setStackItem(ZNCoreStackCtrlr *stackCtrlr, ZNCoreStackBundle *bundle);
    ZNCoreStackCtrlr *stackCtrlr() const { return mStackCtrlr; }
    ZNCoreStackBundle *bundle() const { return mBundle; }

signals:
    void contentsSizeChanged();

private:
    IZNModuleCtrlr *mModuleCtrlr = nullptr;
    ZNCoreStackCtrlr *mStackCtrlr = nullptr;
    ZNCoreStackBundle *mBundle = nullptr;   // referenced
};
