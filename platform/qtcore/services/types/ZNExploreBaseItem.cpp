#include "platform/qtcore/services/types/ZNExploreBaseItem.h"

#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"

#include <QtCore/QJsonValue>

ZNExploreBaseItem::ZNExploreBaseItem(int itemType) : mType(itemType) {}

ZNExploreBaseItem::~ZNExploreBaseItem()
{
    if (mMetadata)
        mMetadata->Release();
}

void ZNExploreBaseItem::setID(const QString &guid)
{
    // The GUID of a stored item never changes.
    if (!mKey.isValid())
        mGuid = guid;
}

void ZNExploreBaseItem::setName(const QString &name)
{
    mName = name;
    markChanged(kChangedName);
}

void ZNExploreBaseItem::setPath(const ZNQtPath &path)
{
    mPath = path;
    markChanged(kChangedPath);
}

void ZNExploreBaseItem::setParent(const ZNExploreKey &parent)
{
    mParent = parent;
    markChanged(kChangedParent);
}

ZNExploreMetadataProperties *ZNExploreBaseItem::metadataCopy() const
{
    return mMetadata ? mMetadata->createCopy() : nullptr;
}

void ZNExploreBaseItem::setMetadata(ZNExploreMetadataProperties *props)
{
    ZNReplaceReference(mMetadata, props);
    if (props)
        markChanged(kChangedMetadata);
}

int ZNExploreBaseItem::getChildren(QList<ZNExploreKey> &keys) const
{
    keys = mChildren;
    return mHoldsChildren ? 0 : 1025;
}

int ZNExploreBaseItem::getChildrenOrder(QMap<ZNExploreKey, int> &order) const
{
    order = mChildOrder;
    return 0;
}

void ZNExploreBaseItem::setChildOrder(const ZNExploreKey &child, int order)
{
    mChildOrder.insert(child, order);
    mChangedOrder.insert(child, order);
    markChanged(kChangedOrder);
}

void ZNExploreBaseItem::clearChildrenOrder()
{
    for (auto it = mChildOrder.constBegin(); it != mChildOrder.constEnd(); ++it)
        mChangedOrder.insert(it.key(), -1);
    mChildOrder.clear();
    markChanged(kChangedOrder);
}

QVariant ZNExploreBaseItem::attribute(const QString &name) const
{
    return mAttributes.value(name).toVariant();
}

void ZNExploreBaseItem::setAttribute(const QString &name, const QVariant &value)
{
    if (value.isNull()) {
        mAttributes.remove(name);
        mRemovedAttributes.append(name);
    } else {
        mAttributes.insert(name, QJsonValue::fromVariant(value));
        mRemovedAttributes.removeAll(name);
    }
    markChanged(kChangedAttributes);
}

QString ZNExploreBaseItem::displayColor() const
{
    return attribute(QStringLiteral("displayColor")).toString();
}

void ZNExploreBaseItem::setDisplayColor(const QString &color)
{
    setAttribute(QStringLiteral("displayColor"), color.isEmpty() ? QVariant() : QVariant(color));
}

void ZNExploreBaseItem::clearChanges()
{
    mChanges = 0;
    mRemovedAttributes.clear();
    mChangedOrder.clear();
}
