#include "rawengine/camera/ZNRawCameraLookup.h"

#include "rawengine/camera/ZNRawFileSupport.h"
#include "rawengine/core/ZNRawDebug.h"
#include "rawengine/decoders/RawImage.h"

namespace {

QString fromStd(const std::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

bool znrawLookupCamera(ZNRawFileSupport &support, const RawSpeed::ImageMetaData &meta, QString *keptMaker,
                       QString *keptModel)
{
    const QString make = fromStd(meta.make);
    const QString model = fromStd(meta.model);
    const QString canonicalMake = fromStd(meta.canonical_make);
    const QString canonicalModel = fromStd(meta.canonical_model);
    QString name = canonicalMake.trimmed() + QLatin1Char(' ') + canonicalModel.trimmed();
    znrawDebug() << "canonical name " << name;
    if (name.trimmed().isEmpty()) {
        name = make + QLatin1Char(' ') + model;
        znrawDebug() << "using non canonical name" << name;
    }
    QString maker = canonicalMake, modelName = canonicalModel;
    if (!support.fetchCameraInfo(name)) {
        znrawDebug() << "Couldnt recognize camera";
        maker = make;
        modelName = model;
        if (!support.fetchCameraInfo(make + QLatin1Char(' ') + model)) {
            znrawDebug() << "Couldnt recognize camera";
            if (!support.fetchCameraInfoAlt(canonicalMake, canonicalModel))
                return false;
        }
    }
    znrawDebug() << "FOUND CAMERA" << maker << modelName;
    if (keptMaker)
        *keptMaker = maker;
    if (keptModel)
        *keptModel = modelName;
    return true;
}
