#pragma once

// Property-list helpers of the core library.

#include "platform/corefoundation/CFBase.h"

// The XML property-list bytes of a property list, created for the caller;
// null for null or for a value that is not a property list.
CFDataRef ZNUtilsCreateXMLData(CFPropertyListRef propertyList);
