#pragma once

// Helpers shared by the builder's source files.

#include "rawengine/core/ZNRawSourceSetup.h"
