#pragma once

// The models the inference service knows: the built-in engines and the
// models installed in the model folders, each described by a JSON manifest
// (one object, or {"models": [...]}, per *.json file in a folder):
//
//   {"id": 120, "name": "Denoise Small", "problem": "denoise", "version": 3,
//    "kind": "onnx", "file": "denoise-small.onnx", "sha256": "<hex>",
//    "input": {"channels": 3, "scale": 1.0, "offset": 0.0},
//    "tile": 256, "overlap": 16}
//
// Installed ids are 100 or more (below is reserved for the built-ins). The
// files of a folder are outside input: a model is valid only when its file
// lies inside its folder (no "..", no symbolic link leading out), matches its
// sha256, and loads and runs a 64x64 test input in a separate checker
// process (so a malformed file cannot bring the application down). Invalid
// models are logged and never chosen.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

struct ZNCoreMLModelManifest {
    enum Kind { kBuiltin = 0, kOnnx = 1 };

    int id = 0;
    QString name;
    QString problem;
    int version = 0;
    Kind kind = kBuiltin;
    QString file;      // the resolved path of an ONNX model
    QString sha256;    // lower-case hex
    int inputChannels = 3;
    double inputScale = 1.0;
    double inputOffset = 0.0;
    int tile = 256;
    int overlap = 16;
    QString folder;    // the models folder it came from (empty for built-ins)
    QString manifestPath;
    bool valid = false;
    QString invalidReason;
    double checkMilliseconds = 0.0;

    // 0 with the version and name when the manifest belongs to problem;
    // 1016 otherwise.
    int problemInfo(const QString &inProblem, int &outVersion, QString &outName) const;
};

class ZNCoreMLModelStore {
public:
    // Built-in ids.
    static constexpr int kBuiltinDenoiseID = 1;
    static constexpr int kBuiltinDeblurID = 2;
    static constexpr int kFirstInstalledID = 100;

    static QList<ZNCoreMLModelManifest> builtins();

    // Reads every manifest of folder (missing folder: none), validated.
    // checkProgram is the checker executable; empty: ONNX models are invalid.
    static QList<ZNCoreMLModelManifest> scanFolder(const QString &folder, const QString &checkProgram,
                                                   int checkTimeoutMs = 30000);

    // The file of manifest "file" inside folder, or empty when it leads
    // outside it (or does not exist).
    static QString resolveInside(const QString &folder, const QString &file);
    static QString sha256OfFile(const QString &path);

    // Runs the checker on one file: 0 and the time it took, or an error code
    // (1002 the file failed, 1059 no checker, 1007 timed out) with reason.
    static int runCheck(const QString &checkProgram, const ZNCoreMLModelManifest &manifest, int timeoutMs,
                        double &outMilliseconds, QString &outReason);

    // The default checker: next to the application, else the one the build
    // made.
    static QString defaultCheckProgram();
};
