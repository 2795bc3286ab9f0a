#include "platform/core/ZNSignalSafe.h"

#include <sys/types.h>
#include <unistd.h>

void ZNSignalSafeWriteAll(int fd, const char *text, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= size_t(written);
    }
}
