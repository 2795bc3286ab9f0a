#pragma once

// The model of browse sources (catalog, folders, favourites...) shared by
// every browse view; created by a start-up step, stopped at shutdown.
class BRSourcesSharedModel
{
public:
    // Null until create() has been called.
    static BRSourcesSharedModel *shared();
    static BRSourcesSharedModel *create();

    // The model's logging, from the advanced options.
    void setLogLevel(int level) { m_logLevel = level; }
    int logLevel() const { return m_logLevel; }

    // Starts the model's work; 0.
    int start();
    bool isRunning() const { return m_running; }
    // Stops the model's work; 0 on success.
    int stop();
    bool isStopped() const { return m_stopped; }

private:
    BRSourcesSharedModel() = default;
    int m_logLevel = 0;
    bool m_running = false;
    bool m_stopped = false;
};
