#pragma once

// A listener to the non-destructive settings service's messages: lists of
// ZNNDServiceMsg records, delivered on the service's bus thread between
// ZNNDService::addListener and removeListener. A listener may call back into
// the service from receive (the service holds no lock while it posts).

#include "platform/qtcore/ZNMessageBus.h"
#include "platform/qtcore/services/types/ZNNDServiceMsg.h"

using IZNNDServiceListener = ZNMessageBus<ZNNDServiceMsg>::IZNMessageBusListener;
