// rawprobe --tables [--data DIR] FILE PLOT.png: sets up the proxy builder
// from FILE, builds the develop tables at three relative temperatures and
// prints the develop white-balance multipliers and matrices of each, then
// plots the output curve and the level tables of a build with some shadow,
// highlight and dehaze into PLOT.png for looking at by eye.
//
// Plot (x: level 0..1, y: value): output curve white (0..1), highlight
// table red, midtone gain green, shadow gain blue, dehaze gain yellow (the
// gains on 0..2); grey lines at 0, 1 and 2.

#include "rawengine/builder/ZNRawProxyBuilder.h"
#include "RawprobeCommon.h"

#include "rawengine/camera/ZNRawFileSupport.h"
#include "rawengine/processing/ZNRawCurveTable.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

void printMatrix(const char *name, const float *m)
{
    std::printf("  %s:", name);
    for (int k = 0; k < 9; ++k)
        std::printf("%s%8.5f", k % 3 == 0 ? (k ? " |" : " ") : " ", m[k]);
    std::printf("\n");
}

void plot(QPainter &p, int size, int n, QColor colour, double top, const std::function<double(int)> &value)
{
    QPainterPath path;
    for (int i = 0; i < n; ++i) {
        const double x = double(i) / (n - 1) * (size - 1);
        const double y = (size - 1) * (1 - value(i) / top);
        if (i == 0)
            path.moveTo(x, y);
        else
            path.lineTo(x, y);
    }
    p.setPen(QPen(colour, 2));
    p.drawPath(path);
}

int tablesProbe(const char *path, const char *plotPath)
{
    ZNRawFileSupport support;
    if (!rawprobeDecode(support, path))
        return 1;
    ZNRawProxyBuilder *builder = rawprobeSetUpBuilder(support);
    if (!builder)
        return 1;
    float r, g, b;
    builder->cameraWB(r, g, b);
    std::printf("%s: camera \"%s\" \"%s\", camera white balance %.4f %.4f %.4f\n", path, qPrintable(builder->maker()),
                qPrintable(builder->model()), r, g, b);

    std::vector<int32_t> table(ZNRawProxyBuilder::kOutputTableSize);
    for (float t : {-0.5f, 0.0f, 0.5f}) {
        builder->params()->mTemperature = t;
        builder->buildTables(table.data(), int(table.size()), kZNRawCurve8);
        builder->developWB(r, g, b);
        std::printf("temperature %+.1f: multipliers %.4f %.4f %.4f (sum %.4f), exposure %.6g\n", t, r, g, b, r + g + b,
                    builder->adjustments().exposure);
        printMatrix("develop matrix", builder->adjustments().colorMatrix);
        printMatrix("saturated matrix", builder->adjustments().saturationMatrix);
    }

    ZNRAWPARAMETERS &p = *builder->params();
    p.mTemperature = 0;
    p.mShadow = 0.5f;
    p.mHighlight = -0.3f;
    p.mDehaze = 0.3f;
    p.mMidtones = 0.3f;
    builder->buildTables(table.data(), int(table.size()), kZNRawCurve8);

    const int size = 512;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::darkGray, 1));
    for (double level : {0.0, 0.5, 1.0})
        painter.drawLine(0, int((size - 1) * (1 - level)), size, int((size - 1) * (1 - level)));
    const int n = ZNRawProxyBuilder::kToneTableSize;
    const auto tone = [builder](ZNRawProxyBuilder::ToneTable which) { return builder->toneTable(which); };
    plot(painter, size, int(table.size()), Qt::white, 1.0, [&](int i) { return (table[size_t(i)] & 0xFF) / 255.0; });
    plot(painter, size, n, Qt::red, 2.0, [&](int i) { return tone(ZNRawProxyBuilder::kHighlightTable)[i]; });
    plot(painter, size, n, Qt::green, 2.0, [&](int i) { return tone(ZNRawProxyBuilder::kMidtoneGainTable)[i]; });
    plot(painter, size, n, Qt::blue, 2.0, [&](int i) { return tone(ZNRawProxyBuilder::kShadowGainTable)[i]; });
    plot(painter, size, n, Qt::yellow, 2.0, [&](int i) { return tone(ZNRawProxyBuilder::kDehazeGainTable)[i]; });
    painter.end();
    builder->Release();
    if (!image.save(QString::fromLocal8Bit(plotPath), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", plotPath);
        return 1;
    }
    std::printf("plot written to %s\n", plotPath);
    return 0;
}

} // namespace

int rawprobeTables(int argc, char **argv)
{
    QString dir;
    const int first = rawprobeDataOption(argc, argv, dir);
    if (argc != first + 2) {
        std::fprintf(stderr, "usage: rawprobe --tables [--data DIR] FILE PLOT.png\n");
        return 2;
    }
    if (!rawprobeLoadCameraData(dir))
        return 2;
    return tablesProbe(argv[first], argv[first + 1]);
}
