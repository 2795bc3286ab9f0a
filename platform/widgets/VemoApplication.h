#pragma once

// The program's application object. Besides what QApplication does, it is the
// one door through which requests to open files reach the main window: the
// desktop's file-open events and our own requests (the command line, a second
// launch) all come out of the signal fileOpen, in arrival order, but only once
// the receiver has said it is ready; until then they are held.

#include <QtCore/QStringList>
#include <QtWidgets/QApplication>

#include <memory>

class VemoFileOpenQueue;

class VemoApplication : public QApplication
{
    Q_OBJECT

public:
    VemoApplication(int &argc, char **argv);
    ~VemoApplication() override;

    // The running application object when it is a VemoApplication, else null.
    static VemoApplication *vemoInstance();

    // Emits fileOpen with the paths now when the receiver is ready, later
    // otherwise. Call on the GUI thread.
    void requestFileOpen(const QStringList &paths);

    // When set to true, the requests held until now are emitted in order
    // before this returns.
    void setFileOpenReceiverReady(bool ready);
    bool isFileOpenReceiverReady() const;

signals:
    void fileOpen(QList<QString> paths);

protected:
    bool event(QEvent *event) override;

private:
    void flushFileOpenBatch();

    std::unique_ptr<VemoFileOpenQueue> mFileOpenQueue;
    // Paths of file-open events not yet handed on as one request.
    QStringList mFileOpenBatch;
};
