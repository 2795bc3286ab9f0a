#include "files/fileops/ELFileOpMsg.h"
#include "files/fileops/ELFileOpService.h"
#include "files/fileops/ELFileOpServiceDelegateShared.h"
#include "files/fileops/ELServicesBridgeFileOpServiceDelegate.h"

#include <QtGui/QUndoCommand>
#include <QtGui/QUndoStack>
#include <gtest/gtest.h>

#include <string>

namespace {

// Records each notification it gets, with its name, in a shared journal.
class RecordingDelegate : public ELFileOpServiceDelegate
{
public:
    RecordingDelegate(std::string name, int order, QStringList &journal, int result = 0)
        : mName(std::move(name)), mOrder(order), mJournal(journal), mResult(result)
    {
    }
    int order() const override { return mOrder; }
    int fileOperationBegin(ELFileOpMsg &) override { return record("begin"); }
    int fileOperationSucceeded(ELFileOpMsg &) override { return record("succeeded"); }
    int fileOperationEnd(ELFileOpMsg &) override { return record("end"); }

private:
    int record(const char *what)
    {
        mJournal.append(QString::fromStdString(mName) + QLatin1Char(':') + QLatin1String(what));
        return mResult;
    }

    std::string mName;
    int mOrder;
    QStringList &mJournal;
    int mResult;
};

TEST(FileOpService, DelegatesAreCalledByOrderWhateverTheRegistrationOrder)
{
    QStringList journal;
    ELFileOpService service;
    auto *grid = new RecordingDelegate("grid", 3, journal);
    auto *bridge = new RecordingDelegate("bridge", 0, journal);
    auto *browse = new RecordingDelegate("browse", 2, journal);
    auto *shared = new RecordingDelegate("shared", 1, journal);
    for (ELFileOpServiceDelegate *delegate : {grid, bridge, browse, shared})
        service.registerDelegate(delegate);

    ELFileOpMsg message;
    service.fileOperationBegin(message);
    service.fileOperationEnd(message);
    EXPECT_EQ(journal, QStringList({"bridge:begin", "shared:begin", "browse:begin", "grid:begin", "bridge:end",
                                    "shared:end", "browse:end", "grid:end"}));

    for (ELFileOpServiceDelegate *delegate : {grid, bridge, browse, shared})
        delegate->Release();
}

TEST(FileOpService, RegistersOnceAndRemovalStopsCallsAndDropsTheReference)
{
    QStringList journal;
    auto service = std::make_unique<ELFileOpService>();
    auto *delegate = new RecordingDelegate("one", 0, journal);
    service->registerDelegate(delegate);
    service->registerDelegate(delegate);
    EXPECT_EQ(delegate->GetRefCount(), 2);
    EXPECT_EQ(service->sortedDelegates().size(), 1);

    ELFileOpMsg message;
    service->fileOperationSucceeded(message);
    EXPECT_EQ(journal, QStringList({"one:succeeded"}));

    service->unregisterDelegate(delegate);
    EXPECT_EQ(delegate->GetRefCount(), 1);
    service->fileOperationSucceeded(message);
    EXPECT_EQ(journal.size(), 1);

    // The service lets go of whatever is still registered when it ends.
    service->registerDelegate(delegate);
    service.reset();
    EXPECT_EQ(delegate->GetRefCount(), 1);
    delegate->Release();
}

TEST(FileOpService, AFailingDelegateStopsNeitherTheOthersNorTheOperation)
{
    QStringList journal;
    ELFileOpService service;
    auto *failing = new RecordingDelegate("failing", 0, journal, 1002);
    auto *next = new RecordingDelegate("next", 1, journal, 1007);
    service.registerDelegate(failing);
    service.registerDelegate(next);

    ELFileOpMsg message;
    // The last delegate's answer comes back.
    EXPECT_EQ(service.fileOperationBegin(message), 1007);
    EXPECT_EQ(journal, QStringList({"failing:begin", "next:begin"}));

    failing->Release();
    next->Release();
    EXPECT_EQ(ELFileOpService().fileOperationEnd(message), 0);
}

TEST(FileOpService, TheMainWindowsDelegatesRunBridgeFirstAndLeaveCleanly)
{
    auto *bridge = new ELServicesBridgeFileOpServiceDelegate;
    auto *shared = new ELFileOpServiceDelegateShared;
    // Registered with the program's service in the main window's order.
    ELFileOpService::addDelegate(bridge);
    ELFileOpService::addDelegate(shared);
    const QList<ELFileOpServiceDelegate *> order = ELFileOpService::sharedInstance()->sortedDelegates();
    ASSERT_EQ(order.size(), 2);
    EXPECT_EQ(order.at(0), bridge);
    EXPECT_EQ(order.at(1), shared);

    ELFileOpService::removeDelegate(bridge);
    ELFileOpService::removeDelegate(shared);
    EXPECT_TRUE(ELFileOpService::sharedInstance()->sortedDelegates().isEmpty());
    EXPECT_EQ(bridge->GetRefCount(), 1);
    EXPECT_EQ(shared->GetRefCount(), 1);
    bridge->Release();
    shared->Release();
}

TEST(FileOpService, OnlyTheLatestOperationCanBeUndone)
{
    ELFileOpService service;
    int undone = 0;
    struct Step : QUndoCommand
    {
        explicit Step(int &count) : counter(count) {}
        void undo() override { ++counter; }
        int &counter;
    };
    service.undoStack()->push(new Step(undone));
    service.undoStack()->push(new Step(undone));
    service.undo();
    EXPECT_EQ(undone, 1);
    EXPECT_FALSE(service.canUndo());
    EXPECT_TRUE(service.canRedo());
    service.clearUndo();
    EXPECT_FALSE(service.canRedo());
}

} // namespace
