#pragma once

// The renderers that come with the engine: blend, orientation and scale
// (the graph's own classes) and the stack items' transform and crop. Every
// other described class renders as the identity until its renderer exists.

#include "platform/qtcore/services/render/ZNCoreFilter.h"

namespace ZNCoreFilterRenderers {

// Registers the built-in renderers once (any thread, any number of calls);
// ZNCoreFilter calls it before its first lookup, so nobody has to. A class
// registered through ZNCoreFilter::registerRenderer keeps that renderer.
void registerAll();

// For registerAll: adds the factory unless the class has one already.
void registerBuiltIn(const QString &classID, ZNCoreFilter::Factory factory);

} // namespace ZNCoreFilterRenderers
