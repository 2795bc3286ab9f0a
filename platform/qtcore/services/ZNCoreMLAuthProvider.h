#pragma once

// Identifies the user to remote inference: the remote service asks it for
// the token to send with each request.

#include <QtCore/QString>

class ZNCoreMLAuthProvider {
public:
    virtual ~ZNCoreMLAuthProvider() = default;
    // Empty when the user is not signed in.
    virtual QString accessToken() const = 0;
};
