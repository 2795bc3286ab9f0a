#pragma once

#include <QtCore/QString>

// Crash slots: a small file of slots that marks what the program was doing
// (which preset on which photo) so that a crash can be traced to it on the
// next start.
class ELBadStuffTracker
{
public:
    static ELBadStuffTracker *instance();

    // Opens the slot file in folder with slotCount slots; 0 or an error code.
    int open(const QString &folder, int slotCount);
    // Closes the slot file; 0 also when it was not open.
    int closeCrashSlots();
    bool isOpen() const { return m_open; }

private:
    ELBadStuffTracker() = default;
    bool m_open = false;
    QString m_folder;
    int m_slotCount = 0;
};
