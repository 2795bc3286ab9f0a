#pragma once

// Widget tests of the main window's parts: an application object of the
// test's own (this test program has none) and the program's host
// configuration.

#include "app/shell/ELHostConfig.h"
#include "platform/testing/WaitFor.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

class ELGuiAppFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = std::make_unique<QApplication>(argc, argv);
        ELHostConfig *config = ELHostConfig::sharedInstance();
        if (!config->loaded) {
            ASSERT_EQ(config->load(), 0);
        }
    }
    void TearDown() override
    {
        // Window-system events still queued (a moved cursor) would reach the
        // next test's application object.
        QCoreApplication::processEvents();
        app.reset();
    }

    // Runs the event loop until cond holds or timeoutMs passes.
    static bool waitFor(const std::function<bool()> &cond, int timeoutMs = 5000) { return hdWaitFor(cond, timeoutMs); }

    std::unique_ptr<QApplication> app;

private:
    int argc = 1;
    char program[10] = "app_tests";
    char *argv[2] = {program, nullptr};
};
