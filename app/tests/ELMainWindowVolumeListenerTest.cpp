// A volume that comes or goes, noticed on any thread, becomes the
// application's device-configuration signal on the main thread.

#include "app/mainwindow/ELMainWindowVolumeChangeListener.h"
#include "app/shell/ELApplication.h"
#include "app/tests/ELTestArgv.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <gtest/gtest.h>

#include <thread>

TEST(MainWindowVolumeListener, WorkerThreadChangeArrivesOnTheMainThread)
{
    ELTestArgv argv;
    ELApplication app(argv.argc, argv.pointers.data());
    // Without a catalog service the listener neither registers nor looks.
    ELMainWindowVolumeChangeListener listener;

    int received = 0;
    QThread *signalledOn = nullptr;
    QObject::connect(&app, &ELApplication::deviceConfigChanged, [&] {
        ++received;
        signalledOn = QThread::currentThread();
    });
    std::thread worker([&] {
        listener.dataSourceOnline(QStringLiteral("/media/card"));
        listener.dataSourceOffline(QStringLiteral("/media/usb"));
    });
    worker.join();
    EXPECT_EQ(received, 0) << "the signal must wait for the main loop";

    QElapsedTimer timer;
    timer.start();
    while (received < 2 && timer.elapsed() < 5000)
        QCoreApplication::processEvents();
    EXPECT_EQ(received, 2);
    EXPECT_EQ(signalledOn, app.thread());
}
