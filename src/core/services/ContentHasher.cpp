/*
 * Computes SHA-256 through OpenSSL and returns it as hexadecimal text. Files and devices are fed
 * to the digest chunk by chunk, bytes in memory in one go. Read failures surface as
 * FileSystemError, digest failures as std::runtime_error.
 */
#include "ContentHasher.h"

#include "FileSystemError.h"
#include "LocalFileSystem.h"

#include <QFileDevice>

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace quillmere {

namespace {

class Digest
{
public:
    Digest()
        : m_context(EVP_MD_CTX_new(), &EVP_MD_CTX_free)
    {
        if (!m_context || EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr) != 1)
            throw std::runtime_error("SHA-256 unavailable");
    }

    // May be called repeatedly; the digest depends on the bytes and their order, not on how they
    // are split into calls.
    void add(const char *data, size_t size)
    {
        if (EVP_DigestUpdate(m_context.get(), data, size) != 1)
            throw std::runtime_error("SHA-256 update failed");
    }

    // Finalizes the context, so call it once and add nothing afterwards. SHA-256 sets length to
    // 32, which gives 64 digits.
    QString hex()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(m_context.get(), digest, &length) != 1)
            throw std::runtime_error("SHA-256 final failed");
        return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
    }

private:
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX *)> m_context;
};

} // namespace

QString ContentHasher::sha256OfFile(const QString &path)
{
    LocalFileSystem fileSystem;
    const std::unique_ptr<QIODevice> device = fileSystem.openForReading(path);
    try {
        return sha256(*device);
    } catch (const FileSystemError &error) {
        // The device overload may not know the file's name, so the error is rebuilt with the
        // caller's path, keeping operation and reason.
        throw FileSystemError(error.operation(), path, error.reason());
    }
}

QString ContentHasher::sha256(QIODevice &device)
{
    Digest digest;
    QByteArray buffer(chunkSize, Qt::Uninitialized);
    for (;;) {
        // A read may return less than a full chunk; only the first n bytes are hashed, so the rest
        // of the uninitialized buffer never counts.
        const qint64 n = device.read(buffer.data(), chunkSize);
        if (n < 0) {
            const auto *file = qobject_cast<const QFileDevice *>(&device);
            throw FileSystemError(FileSystemError::Operation::read,
                file ? file->fileName() : QString(), device.errorString());
        }
        if (n == 0)
            break;
        digest.add(buffer.constData(), size_t(n));
    }
    return digest.hex();
}

QString ContentHasher::sha256(const QByteArray &bytes)
{
    Digest digest;
    digest.add(bytes.constData(), size_t(bytes.size()));
    return digest.hex();
}

} // namespace quillmere
