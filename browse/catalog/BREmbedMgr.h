#pragma once

#include <QtCore/QString>

// Writes catalog metadata into the photo files in the background.
class BREmbedMgr
{
public:
    static BREmbedMgr *sharedInstance();

    void setActive(bool active) { m_active = active; }
    bool isActive() const { return m_active; }
    // Stops the embedding work; the manager stays usable for queries.
    void stop() { m_running = false; }
    bool isRunning() const { return m_running; }

private:
    BREmbedMgr() = default;
    bool m_active = false;
    bool m_running = false;
};
