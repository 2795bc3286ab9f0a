#pragma once

// The questions the component manager asks the application while it
// installs, and the answers. A request is a shared promise: the manager
// waits on its future (on its own thread) and the application sets the
// value exactly once.

#include <QtCore/QMetaType>

#include <future>
#include <memory>

enum ZNComponentMgrInstallScope : int {
    kZNComponentMgrInstallScopeNone = 0,          // no one to ask: the manager decides
    kZNComponentMgrInstallScopeSilentUpdate = 1,
    kZNComponentMgrInstallScopeCurrent = 2,
    kZNComponentMgrInstallScopeAll = 3,
    kZNComponentMgrInstallScopeQuit = 4
};

enum ZNComponentMgrStartupAction : int {
    kZNComponentMgrStartupActionRetry = 0,
    kZNComponentMgrStartupActionQuit = 1
};

typedef std::shared_ptr<std::promise<ZNComponentMgrInstallScope>> ZNComponentMgrInstallScopeRequest;
typedef std::shared_ptr<std::promise<ZNComponentMgrStartupAction>> ZNComponentMgrStartupActionRequest;

Q_DECLARE_METATYPE(ZNComponentMgrInstallScope)
Q_DECLARE_METATYPE(ZNComponentMgrStartupAction)
Q_DECLARE_METATYPE(ZNComponentMgrInstallScopeRequest)
Q_DECLARE_METATYPE(ZNComponentMgrStartupActionRequest)
