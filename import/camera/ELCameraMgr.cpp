#include "import/camera/ELCameraMgr.h"

#include "import/camera/ELCameraSettings.h"
#include "platform/core/ZNLog.h"

#include <QtWidgets/QWidget>

ELCameraMgr *ELCameraMgr::sharedInstance()
{
    static ELCameraMgr *instance = new ELCameraMgr;
    return instance;
}

const QStringList &ELCameraMgr::settingsTableFiles()
{
    static const QStringList files = {
        QStringLiteral("AEModeValues.plist"),          QStringLiteral("ApertureValues.plist"),
        QStringLiteral("AutoFocusModeValues.plist"),   QStringLiteral("ErrorValues.plist"),
        QStringLiteral("ExposureCompValues.plist"),    QStringLiteral("ISOSpeedValues.plist"),
        QStringLiteral("LiveViewAFModeValues.plist"),  QStringLiteral("QualityValues.plist"),
        QStringLiteral("SaveToValues.plist"),          QStringLiteral("ShootingModeValues.plist"),
        QStringLiteral("ShutterValues.plist"),         QStringLiteral("VideoRecordingSizeValues.plist"),
        QStringLiteral("WhiteBalanceValues.plist"),
    };
    return files;
}

const QStringList &ELCameraMgr::watchedPropertyKeys()
{
    static const QStringList keys = {
        QStringLiteral("iso_speed"),          QStringLiteral("iso_speed_avail"),
        QStringLiteral("aperture"),           QStringLiteral("aperture_avail"),
        QStringLiteral("ae_mode"),            QStringLiteral("quality"),
        QStringLiteral("white_balance"),      QStringLiteral("white_balance_avail"),
        QStringLiteral("exposure_compensation"), QStringLiteral("exposure_compensation_avail"),
        QStringLiteral("shutter_speed"),      QStringLiteral("shutter_speed_avail"),
        QStringLiteral("auto_focus_mode"),    QStringLiteral("save_to"),
        QStringLiteral("live_preview"),       QStringLiteral("live_preview_af_mode"),
        QStringLiteral("exposure_mode"),      QStringLiteral("exposure_time"),
        QStringLiteral("intervalometer_mode"), QStringLiteral("bracketing_mode"),
        QStringLiteral("delay_time"),         QStringLiteral("available_shots"),
        QStringLiteral("video_mode"),         QStringLiteral("video_recording"),
        QStringLiteral("shooting_limit"),     QStringLiteral("shooting_mode"),
        QStringLiteral("can_change_shooting_mode"), QStringLiteral("continuous_mode"),
        QStringLiteral("continuous_shooting_num"), QStringLiteral("disk_free_bytes"),
        QStringLiteral("battery_level"),      QStringLiteral("bulb_mode"),
        QStringLiteral("live_preview_af"),
    };
    return keys;
}

ELCameraMgr::ELCameraMgr()
    : mProduct(ZNProductGetProduct(kZNProductCapture, nullptr))
{
}

ELCameraMgr::~ELCameraMgr()
{
    for (ELCameraSettings *table : std::as_const(mTables))
        table->Release();
}

int ELCameraMgr::initialize(QWidget *host)
{
    mHost = host;
    return loadSettingsTables();
}

int ELCameraMgr::loadSettingsTables()
{
    for (const QString &file : settingsTableFiles()) {
        auto *table = new ELCameraSettings;
        const int result = table->load(file);
        if (result != 0) {
            table->Release();
            if (result != 1007)
                ZNLogEvent(result, __FILE__, __LINE__);
            return result;
        }
        if (ELCameraSettings *previous = mTables.value(table->fieldKey()))
            previous->Release();
        mTables.insert(table->fieldKey(), table);
    }
    return 0;
}
