// The endpoint file through which clients find the local server: private
// to the user, replaced atomically, and removed only by its own server.

#include "platform/core/ZNIPC.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

mode_t fileMode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

} // namespace

TEST(ZNIPC, EndpointFileIsPrivateToTheUser)
{
    const QString product = QStringLiteral("Endpoint Test/1");
    const QString path = ZNIPCEndpointFilePath(product);
    EXPECT_TRUE(path.endsWith(QStringLiteral("/Endpoint_Test_1.ipc"))) << path.toStdString();

    const QByteArray token = ZNIPCCreateToken();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(QString::fromLatin1(token)).hasMatch());
    EXPECT_NE(token, ZNIPCCreateToken());

    ASSERT_EQ(ZNIPCWriteEndpointFile(product, 53123, token), 0);
    EXPECT_EQ(fileMode(path), mode_t(0600));
    uint16_t port = 0;
    QByteArray read;
    ASSERT_EQ(ZNIPCReadEndpointFile(product, &port, &read), 0);
    EXPECT_EQ(port, 53123);
    EXPECT_EQ(read, token);
    // Nothing is left beside it from the atomic replace.
    EXPECT_EQ(QFileInfo(path).dir().entryList({QStringLiteral("Endpoint_Test_1.ipc.*")}, QDir::Files).size(), 0);

    // A file others could read or change is not trusted.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    EXPECT_EQ(ZNIPCReadEndpointFile(product, &port, &read), kZNIPCErrorNoEndpoint);
    EXPECT_EQ(port, 0);

    // Replaced by another server: the first one's removal leaves it alone.
    const QByteArray other = ZNIPCCreateToken();
    ASSERT_EQ(ZNIPCWriteEndpointFile(product, 53124, other), 0);
    EXPECT_EQ(fileMode(path), mode_t(0600));
    ZNIPCRemoveEndpointFile(product, token);
    EXPECT_TRUE(QFile::exists(path));
    ZNIPCRemoveEndpointFile(product, other);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(ZNIPCReadEndpointFile(product, &port, &read), kZNIPCErrorNoEndpoint);
}

TEST(ZNIPC, ClientWithoutEndpointFindsNoServer)
{
    ZNHttpMessageRef response = ZNHttpMessageCreateResponse();
    EXPECT_EQ(ZNIPCSendRequest(QStringLiteral("Nobody Runs This"), CFSTR("layers"), CFSTR("ping"), nullptr, 1000, response),
              kZNIPCErrorNoEndpoint);
    ZNHttpMessageRelease(response);
}

TEST(ZNIPC, TokensCompareByValue)
{
    EXPECT_TRUE(ZNIPCTokensEqual("abc123", "abc123"));
    EXPECT_FALSE(ZNIPCTokensEqual("abc123", "abc124"));
    EXPECT_FALSE(ZNIPCTokensEqual("abc123", "abc12"));
    EXPECT_FALSE(ZNIPCTokensEqual("", ""));
}
