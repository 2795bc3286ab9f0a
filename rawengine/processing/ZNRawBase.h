#pragma once

// The root of the raw engine's processing objects (file support, raw image,
// proxy builder, tile filters, lookup tables...): reference counting from
// CBaseCore, a free-text object name for diagnostics, and a cooperative
// cancel flag.
//
// Cancellation is shared: whoever builds a chain hands every object of it the
// address of one caller-owned bool. Setting it (directly or through cancel()
// on any object) stops all of them at their next poll. Objects never clear
// it. The flag may be set on one thread and read on others, so every access
// goes through std::atomic_ref; the pointer itself stays a plain bool*.

#include "platform/core/CBaseCore.h"
#include "rawengine/core/RawkitExport.h"

#include <QtCore/QString>

#include <atomic>
#include <concepts>
#include <cstdint>

class RAWKIT_EXPORT ZNRawBase : public CBaseCore
{
public:
    ZNRawBase();
    ~ZNRawBase() override;

    QString objectName() const;
    void setObjectName(const QString &name);

    // Stores the pointer as given (null: never cancelled). Nothing is read
    // or written through it here.
    void setCancelPtr(bool *flag);
    bool *cancelPtr() const { return mCancel; }

    // A non-null argument first replaces the stored pointer; then the stored
    // flag, if any, is set. With neither, nothing happens.
    void cancel(bool *flag = nullptr);

    // The clamp of 16-bit results computed as integers.
    template <std::integral T>
    static constexpr std::uint16_t pin16u(T value)
    {
        if (value < 0)
            return 0;
        if (static_cast<std::uint64_t>(value) > 65535u)
            return 65535;
        return static_cast<std::uint16_t>(value);
    }

    // Sets or reads a flag the same way the objects do, for the owner of the
    // flag (a progress cancel callback on another thread).
    static void raiseFlag(bool *flag)
    {
        if (flag)
            std::atomic_ref<bool>(*flag).store(true, std::memory_order_relaxed);
    }
    static bool flagSet(const bool *flag)
    {
        return flag && std::atomic_ref<bool>(*const_cast<bool *>(flag)).load(std::memory_order_relaxed);
    }

protected:
    // True once the shared flag is set; false without a flag.
    bool cancelled() const { return flagSet(mCancel); }

private:
    bool *mCancel = nullptr;
    QString mName;
};
