// rawkit_camera_data TABLE OUTDIR: writes the raw engine's camera support
// files from the readable camera table: OUTDIR/cameras.xml (the camera list
// of the decoders), OUTDIR/camera_spec.jsn and OUTDIR/iso_spec.jsn (both
// scrambled). Fails, naming the table line, on anything it does not
// understand, so that a bad table breaks the build instead of the engine.

#include "rawengine/camera/CameraDataScramble.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMap>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTextStream>

#include <libraw/libraw.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

struct IsoRow {
    QJsonObject values;
};

struct Camera {
    QString id;
    int line = 0;
    QMap<QString, QString> fields; // make, model, mode, canonical_*, id_alt, supported, sensor
    QJsonObject properties;
    std::map<int, QJsonObject> iso;
};

[[noreturn]] void fail(const QString &where, const QString &what)
{
    std::fprintf(stderr, "rawkit_camera_data: %s: %s\n", qPrintable(where), qPrintable(what));
    std::exit(1);
}

unsigned librawMaker(const QString &maker)
{
    static const std::map<QString, unsigned> makers = {
        {QStringLiteral("Canon"), LIBRAW_CAMERAMAKER_Canon},
        {QStringLiteral("Nikon"), LIBRAW_CAMERAMAKER_Nikon},
        {QStringLiteral("Sony"), LIBRAW_CAMERAMAKER_Sony},
        {QStringLiteral("Fujifilm"), LIBRAW_CAMERAMAKER_Fujifilm},
        {QStringLiteral("Minolta"), LIBRAW_CAMERAMAKER_Minolta},
        {QStringLiteral("Panasonic"), LIBRAW_CAMERAMAKER_Panasonic},
        {QStringLiteral("Leaf"), LIBRAW_CAMERAMAKER_Leaf},
        {QStringLiteral("Leica"), LIBRAW_CAMERAMAKER_Leica},
        {QStringLiteral("Olympus"), LIBRAW_CAMERAMAKER_Olympus},
        {QStringLiteral("Pentax"), LIBRAW_CAMERAMAKER_Pentax},
        {QStringLiteral("Sigma"), LIBRAW_CAMERAMAKER_Sigma},
    };
    const auto it = makers.find(maker);
    return it == makers.end() ? ~0u : it->second;
}

// "libraw MAKER MODEL": LibRaw's per-camera XYZ-to-camera matrix (for a
// ColorMatrix) or maximum (for WhiteLevel), as text.
QString librawValue(const QString &where, const QString &name, const QString &spec)
{
    const QStringList parts = spec.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 3)
        fail(where, QStringLiteral("libraw needs a maker and a model"));
    const unsigned maker = librawMaker(parts[1]);
    if (maker == ~0u)
        fail(where, QStringLiteral("unknown LibRaw maker ") + parts[1]);
    const QByteArray model = parts.mid(2).join(QLatin1Char(' ')).toUtf8();
    LibRaw raw;
    raw.imgdata.idata.colors = 3;
    raw.imgdata.color.maximum = 0;
    for (int i = 0; i < 12; ++i)
        raw.imgdata.color.cam_xyz[0][i] = 0;
    if (!raw.adobe_coeff(maker, model.constData(), 1))
        fail(where, QStringLiteral("LibRaw has no data for ") + QString::fromUtf8(model));
    if (name == QLatin1String("WhiteLevel")) {
        if (raw.imgdata.color.maximum == 0)
            fail(where, QStringLiteral("LibRaw has no maximum for ") + QString::fromUtf8(model));
        return QString::number(raw.imgdata.color.maximum);
    }
    if (!name.startsWith(QLatin1String("ColorMatrix")))
        fail(where, QStringLiteral("libraw gives only colour matrices and white levels"));
    QStringList values;
    bool any = false;
    for (int i = 0; i < 9; ++i) {
        const float v = raw.imgdata.color.cam_xyz[i / 3][i % 3];
        any = any || v != 0.0f;
        values << QString::number(double(v), 'g', 6);
    }
    if (!any)
        fail(where, QStringLiteral("LibRaw has no matrix for ") + QString::fromUtf8(model));
    return values.join(QLatin1Char(' '));
}

// Numbers separated by single blanks; one number becomes a JSON number,
// lists (and every crop size) stay text.
QJsonValue propertyValue(const QString &where, const QString &name, const QString &value)
{
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?([eE][-+]?[0-9]+)?$"));
    const QStringList parts = value.split(QLatin1Char(' '));
    for (const QString &part : parts) {
        if (!number.match(part).hasMatch())
            fail(where, QStringLiteral("not a number list: ") + value);
    }
    if (parts.size() == 1 && name != QLatin1String("DefaultCropSize") && name != QLatin1String("NoiseProfile"))
        return QJsonValue(value.toDouble());
    return QJsonValue(value);
}

std::vector<Camera> readTable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        fail(path, QStringLiteral("cannot open"));
    static const QStringList identity = {QStringLiteral("make"), QStringLiteral("model"), QStringLiteral("mode"),
                                         QStringLiteral("canonical_make"), QStringLiteral("canonical_model"),
                                         QStringLiteral("id_alt"), QStringLiteral("supported"),
                                         QStringLiteral("sensor")};
    static const QRegularExpression isoLine(QStringLiteral("^iso ([0-9]+) (WhiteLevel|NoiseProfile)$"));
    std::vector<Camera> cameras;
    QTextStream in(&file);
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString raw = in.readLine();
        ++lineNo;
        const QString where = path + QLatin1Char(':') + QString::number(lineNo);
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')) || line.size() < 3)
                fail(where, QStringLiteral("bad camera header"));
            cameras.push_back(Camera{line.mid(1, line.size() - 2).trimmed(), lineNo, {}, {}, {}});
            continue;
        }
        if (cameras.empty())
            fail(where, QStringLiteral("value outside a camera"));
        Camera &cam = cameras.back();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            fail(where, QStringLiteral("missing ="));
        const QString key = line.left(eq).simplified();
        QString value = line.mid(eq + 1);
        if (identity.contains(key)) {
            cam.fields.insert(key, value.trimmed());
            continue;
        }
        const qsizetype at = value.lastIndexOf(QLatin1Char('@'));
        if (at < 0 || value.mid(at + 1).trimmed().isEmpty())
            fail(where, QStringLiteral("value without its origin (@ ...)"));
        value = value.left(at).simplified();
        if (value.isEmpty())
            fail(where, QStringLiteral("empty value"));
        const QRegularExpressionMatch iso = isoLine.match(key);
        const QString name = iso.hasMatch() ? iso.captured(2) : key;
        if (value.startsWith(QLatin1String("libraw")))
            value = librawValue(where, name, value);
        const QJsonValue json = propertyValue(where, name, value);
        if (iso.hasMatch()) {
            const int isoValue = iso.captured(1).toInt();
            QJsonObject &row = cam.iso[isoValue];
            row.insert(QStringLiteral("ISO"), isoValue);
            row.insert(name, name == QLatin1String("WhiteLevel") ? QJsonValue(value.toInt()) : QJsonValue(value));
        } else if (key.contains(QLatin1Char(' '))) {
            fail(where, QStringLiteral("unknown key ") + key);
        } else {
            cam.properties.insert(key, json);
        }
    }
    for (const Camera &cam : cameras) {
        const QString where = path + QLatin1Char(':') + QString::number(cam.line);
        for (const char *required : {"make", "model", "canonical_make", "canonical_model", "id_alt", "supported"}) {
            if (cam.fields.value(QString::fromLatin1(required)).isEmpty())
                fail(where, QStringLiteral("camera without ") + QString::fromLatin1(required));
        }
        const QString supported = cam.fields.value(QStringLiteral("supported"));
        if (supported != QLatin1String("yes") && supported != QLatin1String("no"))
            fail(where, QStringLiteral("supported must be yes or no"));
    }
    return cameras;
}

QString attr(const QString &text)
{
    return text.toHtmlEscaped();
}

QByteArray camerasXml(const std::vector<Camera> &cameras)
{
    QString out;
    QTextStream xml(&out);
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<!-- Written by rawkit_camera_data from cameras.table; edit the table instead. -->\n"
        << "<Cameras>\n";
    for (const Camera &cam : cameras) {
        const auto &f = cam.fields;
        xml << "  <Camera make=\"" << attr(f.value(QStringLiteral("make"))) << "\" model=\""
            << attr(f.value(QStringLiteral("model"))) << "\" mode=\"" << attr(f.value(QStringLiteral("mode")))
            << "\" supported=\"" << f.value(QStringLiteral("supported")) << "\">\n";
        const QString canonicalMake = f.value(QStringLiteral("canonical_make"));
        const QString canonicalModel = f.value(QStringLiteral("canonical_model"));
        xml << "    <ID make=\"" << attr(canonicalMake) << "\" model=\"" << attr(canonicalModel) << "\">"
            << attr(canonicalMake + QLatin1Char(' ') + canonicalModel) << "</ID>\n";
        // Without levels of its own the entry keeps the decoder's: -1
        // means "not given" to the camera list.
        const QStringList sensor = f.value(QStringLiteral("sensor")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (sensor.size() == 2)
            xml << "    <Sensor black=\"" << sensor[0] << "\" white=\"" << sensor[1] << "\"/>\n";
        else
            xml << "    <Sensor black=\"-1\" white=\"-1\"/>\n";
        xml << "  </Camera>\n";
    }
    xml << "</Cameras>\n";
    xml.flush();
    return out.toUtf8();
}

QByteArray cameraSpec(const std::vector<Camera> &cameras)
{
    QJsonArray array;
    for (const Camera &cam : cameras) {
        if (cam.fields.value(QStringLiteral("supported")) != QLatin1String("yes"))
            continue;
        QJsonObject element;
        element.insert(QStringLiteral("id"), cam.id);
        element.insert(QStringLiteral("idAlt"), cam.fields.value(QStringLiteral("id_alt")));
        element.insert(QStringLiteral("data"), QJsonArray{cam.properties});
        array.append(element);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

QByteArray isoSpec(const std::vector<Camera> &cameras)
{
    QJsonArray array;
    for (const Camera &cam : cameras) {
        if (cam.iso.empty())
            continue;
        QJsonArray rows;
        for (const auto &[iso, row] : cam.iso)
            rows.append(row);
        QJsonObject element;
        element.insert(QStringLiteral("idAlt"), cam.fields.value(QStringLiteral("id_alt")));
        element.insert(QStringLiteral("data"), rows);
        array.append(element);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

void write(const QString &path, QByteArray bytes, bool scrambled)
{
    if (scrambled)
        RawkitCameraData::scramble(bytes.data(), static_cast<std::size_t>(bytes.size()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        fail(path, QStringLiteral("cannot write"));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: rawkit_camera_data TABLE OUTDIR\n");
        return 2;
    }
    const std::vector<Camera> cameras = readTable(QString::fromLocal8Bit(argv[1]));
    const QString out = QString::fromLocal8Bit(argv[2]);
    if (!QDir().mkpath(out))
        fail(out, QStringLiteral("cannot create"));
    write(out + QStringLiteral("/cameras.xml"), camerasXml(cameras), false);
    write(out + QStringLiteral("/camera_spec.jsn"), cameraSpec(cameras), true);
    write(out + QStringLiteral("/iso_spec.jsn"), isoSpec(cameras), true);
    return 0;
}
