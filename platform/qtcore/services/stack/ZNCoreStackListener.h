#pragma once

// A listener of stack controllers and document controllers. Every call
// arrives on the GUI thread; the defaults do nothing.

class ZNCoreStackBundle;
class ZNCoreStackChangeMsg;
class ZNCoreStackCtrlr;
class ZNCoreStackDocCtrlr;

class ZNCoreStackListener
{
public:
    virtual ~ZNCoreStackListener() = default;
    // One call per mutation of the model.
    virtual void stackModelDidChange(ZNCoreStackCtrlr *, const ZNCoreStackChangeMsg &) {}
    // stackChanged(live): the stack should be shown again.
    virtual void stackDidChange(ZNCoreStackCtrlr *, bool /*live*/) {}
    virtual void targetDidChange(ZNCoreStackCtrlr *, ZNCoreStackBundle *) {}
    virtual void docModelDidChange(ZNCoreStackDocCtrlr *) {}
    virtual void docTargetDidChange(ZNCoreStackDocCtrlr *) {}
};
