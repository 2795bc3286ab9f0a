#pragma once

// The model of browse sources (catalog, folders, favourites...) shared by
// every browse view; created by a start-up step, stopped at shutdown.
class BRSourcesSharedModel
{
public:
    // Null until create() has been called.
    static BRSourcesSharedModel *shared();
    static BRSourcesSharedModel *create();

    // Stops the model's work; 0 on success.
    int stop();
    bool isStopped() const { return m_stopped; }

private:
    BRSourcesSharedModel() = default;
    bool m_stopped = false;
};
