#include "app/shell/ELFileListPersister.h"

#include "platform/core/ZNUtils.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFPropertyList.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/tyl/ZNBookmark.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace {
// Paths typed by the user and paths from the file system may differ in
// Unicode composition as well as in case.
QString comparable(const QString &path)
{
    return path.normalized(QString::NormalizationForm_C);
}
} // namespace

ELFileListPersister::ELFileListPersister() = default;

ELFileListPersister::~ELFileListPersister()
{
    clear();
}

int ELFileListPersister::indexOf(const QString &path) const
{
    const QString wanted = comparable(path);
    for (int i = 0; i < mEntries.size(); ++i) {
        if (comparable(mEntries.at(i)->path()).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

ZNBookmark *ELFileListPersister::addPath(const QString &path)
{
    const QString native = QDir::toNativeSeparators(path);
    if (native.isEmpty())
        return nullptr;
    const int index = indexOf(native);
    if (index < 0) {
        ZNBookmark *bookmark = nullptr;
        if (ZNBookmark::create(path, QFileInfo(path).isDir(), bookmark) != 0 || !bookmark)
            return nullptr;
        mEntries.prepend(bookmark);
    } else {
        ZNBookmark *entry = mEntries.takeAt(index);
        entry->setRemoved(false);
        mEntries.prepend(entry);
    }
    if (mMaxCount != -1 && mEntries.size() > mMaxCount)
        mEntries.takeLast()->Release();
    return mEntries.value(0);
}

ZNBookmark *ELFileListPersister::removePath(const QString &path)
{
    const int index = indexOf(path);
    if (index < 0)
        return nullptr;
    ZNBookmark *entry = mEntries.takeAt(index);
    entry->setRemoved(true);
    mEntries.append(entry);
    return entry;
}

ZNBookmark *ELFileListPersister::entryForPath(const QString &path) const
{
    for (ZNBookmark *entry : mEntries) {
        if (entry->path().compare(path, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return nullptr;
}

void ELFileListPersister::paths(QStringList &out) const
{
    for (const ZNBookmark *entry : mEntries) {
        if (!entry->isRemoved())
            out.append(entry->path());
    }
}

void ELFileListPersister::clear()
{
    for (ZNBookmark *entry : std::as_const(mEntries))
        entry->Release();
    mEntries.clear();
}

int ELFileListPersister::load(const QByteArray &data)
{
    if (data.isEmpty())
        return 0;
    CFDataRef bytes = ZNCFDataCreateFromByteArray(data);
    CFPropertyListRef plist = CFPropertyListCreateFromXMLData(kCFAllocatorDefault, bytes, kCFPropertyListImmutable,
                                                              nullptr);
    CFRelease(bytes);
    if (!plist || CFGetTypeID(plist) != CFArrayGetTypeID()) {
        if (plist)
            CFRelease(plist);
        return -1;
    }
    const auto array = static_cast<CFArrayRef>(plist);
    const CFIndex count = CFArrayGetCount(array);
    for (CFIndex i = 0; i < count; ++i) {
        if (mMaxCount != -1 && i >= mMaxCount)
            break;
        const auto info = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(array, i));
        auto *bookmark = new ZNBookmark;
        // An element that is no bookmark would be an entry without a path.
        if (CFGetTypeID(info) != CFDictionaryGetTypeID() || bookmark->load(info) != 0) {
            bookmark->Release();
            continue;
        }
        mEntries.append(bookmark);
    }
    CFRelease(plist);
    return 0;
}

void ELFileListPersister::save(QByteArray &out) const
{
    CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    for (const ZNBookmark *entry : mEntries) {
        CFDictionaryRef info = entry->getInfoCopy();
        CFArrayAppendValue(array, info);
        CFRelease(info);
    }
    CFDataRef xml = ZNUtilsCreateXMLData(array);
    out.append(ZNCFDataToByteArray(xml));
    if (xml)
        CFRelease(xml);
    CFRelease(array);
}
