#include "app/mainwindow/ELMainWindow.h"

#include "platform/tyl/TYLImageProvider.h"

#include <mutex>

namespace {

// One lock for every window's slot and for the record of the window that
// set a provider last: the readers are worker threads.
std::mutex gProviderMutex;
std::weak_ptr<void> gHostSlot;

} // namespace

std::shared_ptr<TYLImageProvider> ELMainWindow::imageProvider() const
{
    std::lock_guard<std::mutex> lock(gProviderMutex);
    return mImageProviderSlot->provider;
}

void ELMainWindow::setImageProvider(std::shared_ptr<TYLImageProvider> provider)
{
    std::lock_guard<std::mutex> lock(gProviderMutex);
    mImageProviderSlot->provider = std::move(provider);
    gHostSlot = mImageProviderSlot;
}

std::shared_ptr<TYLImageProvider> ELMainWindow::hostImageProvider()
{
    std::lock_guard<std::mutex> lock(gProviderMutex);
    // The slot dies with its window; a reader that locked it first keeps it
    // (not the window) alive until it has its copy.
    const std::shared_ptr<ImageProviderSlot> slot =
        std::static_pointer_cast<ImageProviderSlot>(gHostSlot.lock());
    return slot ? slot->provider : nullptr;
}
