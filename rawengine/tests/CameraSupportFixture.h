#pragma once

// Small camera support files for the engine's tests, written to a
// temporary folder and loaded as the process-wide camera support data.

#include "rawengine/camera/CameraDataScramble.h"
#include "rawengine/camera/ZNRawFileSupport.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

namespace camfix {

// Acme "Alpha One" is found through its canonical model "A1"; Acme "Beta"
// is marked unsupported; the D30 has an entry whose crop size has two
// blanks in it. Entries name no levels (-1), so decoders keep their own.
inline const char kCamerasXml[] = R"(<?xml version="1.0"?>
<Cameras>
  <Camera make="Acme" model="Alpha One"><ID make="Acme" model="A1">A1</ID></Camera>
  <Camera make="Acme" model="Beta" supported="no"><ID make="Acme" model="Beta">Acme Beta</ID></Camera>
  <Camera make="Canon" model="EOS D30"><ID make="Canon" model="EOS D30">Canon EOS D30</ID>
    <Sensor black="-1" white="-1"/></Camera>
  <Camera make="Nomatch" model="Gamma"><ID make="Nomatch" model="Gamma">Nomatch Gamma</ID></Camera>
</Cameras>
)";

inline const char kCameraProperties[] = R"([
  {"id": "Acme A1", "idAlt": "ACME-A1",
   "data": [{"DefaultCropSize": "100 50", "BaselineExposure": 0.5, "ColorMatrix1": "1 0 0 0 1 0 0 0 1"}]},
  {"id": "Canon EOS D30", "idAlt": "D30-alt", "data": [{"DefaultCropSize": "2160  1440"}]},
  {"id": "Only Alt", "idAlt": "ONLY200", "data": [{"BaselineNoise": 4}]},
  {"id": "No Crop", "idAlt": "NOCROP", "data": [{"DefaultCropSize": "640"}]},
  {"id": "Noisy", "idAlt": "NOISY", "data": [{"BaselineNoise": "2"}]}
])";

inline const char kIsoSpec[] = R"([
  {"idAlt": "acme-a1", "data": [
    {"ISO": 100, "WhiteLevel": 4000},
    {"ISO": 200, "WhiteLevel": 0, "NoiseProfile": "0.001 0.0001"},
    {"ISO": 400, "NoiseProfile": "0.003 0.0003 0.005 0.0005 0.007 0.0007"},
    {"ISO": 800, "NoiseProfile": "0.5 2"}
  ]},
  {"idAlt": "ONLY200", "data": [{"ISO": 200, "NoiseProfile": "0.002 0.0002"}]},
  {"idAlt": "D30-alt", "data": []}
])";

class Files
{
public:
    Files() : mXml(write("cameras.xml", kCamerasXml, false)),
              mProperties(write("camera_spec.jsn", kCameraProperties, true)),
              mIso(write("iso_spec.jsn", kIsoSpec, true))
    {
    }

    bool load() const { return ZNRawFileSupport::loadCameraSupportFiles(mXml, mProperties, mIso, true); }

    QString path(const char *name) const { return mDir.filePath(QString::fromLatin1(name)); }
    QString write(const char *name, const QByteArray &text, bool scrambled) const
    {
        QByteArray bytes = text;
        if (scrambled)
            RawkitCameraData::scramble(bytes.data(), std::size_t(bytes.size()));
        QFile file(path(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return file.fileName();
    }

    QString xml() const { return mXml; }
    QString properties() const { return mProperties; }
    QString iso() const { return mIso; }

private:
    QTemporaryDir mDir;
    QString mXml, mProperties, mIso;
};

} // namespace camfix
