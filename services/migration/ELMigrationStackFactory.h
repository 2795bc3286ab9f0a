#pragma once

// Turns the develop settings another catalog application keeps for a photo
// into this program's filter stack. A class of static functions; its only
// state is the migration log level, which the advanced options set: above
// 0 the factory writes informational lines, above 1 also one per stroke and
// per mask.

class ZNConfig;

class ELMigrationStackFactory
{
public:
    // Registers readLogLevel with the advanced options under the name
    // "ELMigrationStackFactory" (once; later calls do nothing).
    static void registerLogLevelCallback();
    // Reads "LrMigration"/"LrMigration_LogLevel"; a missing option keeps
    // the current level.
    static void readLogLevel(ZNConfig *config);
    static int logLevel();
};
