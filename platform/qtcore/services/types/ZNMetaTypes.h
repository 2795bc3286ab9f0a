#pragma once

// Registers with Qt's meta-type system every value type of the services
// that queued signals and variants carry, under its own name and under the
// other names that signal signatures spell (such as "_ZNExploreServiceChange").
// Idempotent; call it on the main thread before the first queued connection.

void ZNRegisterMetaTypes();
