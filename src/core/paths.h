#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace corvane {

// A path as messages show it to the user.
inline QString ShownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A path as the C library and SQLite take it.
inline QByteArray EncodedPath(const QString &path)
{
    return QFile::encodeName(path);
}

} // namespace corvane
