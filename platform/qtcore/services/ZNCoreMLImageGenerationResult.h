#pragma once

// The outcome of one image-generation request (the generative eraser and
// crop tools) as the tools report it: a status code and the name of the
// provider that answered.
//
// Status codes: 0 success, 1 results withheld by content moderation, 2 no
// connection, 3 the key was refused, 4 no credits left, 5 an unusable
// image; 1000 + n an error the provider reported with its own code n.

#include <QtCore/QString>
#include <QtCore/QUrl>

struct ZNCoreMLImageGenerationResult
{
    enum Status : int {
        kOK = 0,
        kModerated = 1,
        kNoConnection = 2,
        kUnauthorized = 3,
        kNoCredits = 4,
        kBadImage = 5,
        kProviderErrorBase = 1000,
    };

    int status = kOK;
    QString providerName;
};

// The remote image-generation service offered beside the local one.
namespace ZNCoreMLStabilityAI {
inline QString providerName()
{
    return QStringLiteral("Stability AI");
}
// Where the user learns what the remote service offers.
inline QUrl learnMoreUrl()
{
    return QUrl(QStringLiteral("https://stability.ai/"));
}
} // namespace ZNCoreMLStabilityAI
