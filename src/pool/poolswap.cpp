#include "pool/poolswap.h"

#include "core/paths.h"
#include "core/runtimeerror.h"
#include "pool/poolwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace corvane {

QString keptName(const QString &path, int number)
{
    return path + QStringLiteral(".access")
           + (number == 0 ? QString() : QStringLiteral(".%1").arg(number));
}

// Gives path the file `replacement` and keeps the original under the first free kept name.
// A hard link keeps the original first, so path always names a whole file, old or new, even
// if the process dies in between; where links are impossible two renames do the same.
QString ReplaceKeepingOriginal(const QString &path, const QString &replacement)
{
    const auto fail = [&](const QString &reason) {
        RemoveDatabaseFiles(replacement);
        return RuntimeError::reasonOnly(reason);
    };
    const QByteArray original = EncodedPath(path);
    QString kept;
    bool linked = false;
    for (int number = 0;; ++number) {
        kept = keptName(path, number);
        if (::link(original.constData(), EncodedPath(kept).constData()) == 0) {
            linked = true;
            break;
        }
        if (errno != EEXIST)
            break;
    }
    if (linked) {
        if (std::rename(EncodedPath(replacement).constData(), original.constData()) != 0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            ::unlink(EncodedPath(kept).constData());
            throw fail(QStringLiteral("cannot put the new pool in its place: %1").arg(reason));
        }
        return kept;
    }
    for (int number = 0;; ++number) {
        kept = keptName(path, number);
        if (QFileInfo::exists(kept) || QFileInfo(kept).isSymLink())
            continue;
        QFile file(path);
        if (file.rename(kept))
            break;
        if (!QFileInfo::exists(kept))
            throw fail(QStringLiteral("cannot rename it to \"%1\": %2")
                           .arg(ShownPath(kept), file.errorString()));
    }
    QFile file(replacement);
    if (!file.rename(path)) {
        const QString reason = file.errorString();
        QFile::rename(kept, path);
        throw fail(QStringLiteral("cannot put the new pool in its place: %1").arg(reason));
    }
    return kept;
}

} // namespace corvane
