#include "import/camera/ELCameraSettings.h"

#include "import/camera/ELCameraSetting.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"

#include <QtCore/QFile>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

ELCameraSettings::~ELCameraSettings()
{
    for (ELCameraSetting *setting : std::as_const(mSettings))
        setting->Release();
}

int ELCameraSettings::load(const QString &fileName)
{
    QFile file(QStringLiteral(":/tethr/%1").arg(fileName));
    if (!file.open(QIODevice::ReadOnly)) {
        ZNLogEvent(1059, __FILE__, __LINE__);
        return 1059;
    }
    const QVariant root = ZNCFVariantFromPropertyListBytes(file.readAll());
    if (root.typeId() != QMetaType::QVariantMap) {
        ZNLogEvent(1002, __FILE__, __LINE__);
        return 1002;
    }
    const QVariantMap table = root.toMap();
    mFieldKey = table.value(QStringLiteral("field")).toString();
    mTitle = table.value(QStringLiteral("name")).toString();
    for (const QVariant &mode : table.value(QStringLiteral("mode")).toList())
        mModes.insert(mode.toInt());
    for (const QVariant &entry : table.value(QStringLiteral("settings")).toList()) {
        auto *setting = new ELCameraSetting;
        setting->load(entry.toMap());
        addSetting(setting);
        setting->Release();
    }
    return 0;
}

bool ELCameraSettings::isEnabledInMode(int aeMode) const
{
    return mModes.isEmpty() || mModes.contains(aeMode);
}

ELCameraSettings *ELCameraSettings::availableSubset(const QList<int> &values) const
{
    auto *subset = new ELCameraSettings;
    subset->mFieldKey = mFieldKey;
    subset->mTitle = mTitle;
    subset->mModes = mModes;
    for (int value : values) {
        if (ELCameraSetting *setting = settingForValue(value))
            subset->addSetting(setting);
    }
    return subset;
}

void ELCameraSettings::addSetting(ELCameraSetting *setting)
{
    if (!setting)
        return;
    setting->AddRef();
    mSettings.append(setting);
    mByValue.insert(setting->value(), setting);
}
