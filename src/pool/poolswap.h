#pragma once

#include <QString>

namespace corvane {

// Gives path the file `replacement` and keeps the original under the first free name of
// path + ".access", ".access.1", ...; returns that name. Path always names a whole file, old or
// new, even if the process dies in between. On failure the replacement is removed and the
// original stays at path.
QString ReplaceKeepingOriginal(const QString &path, const QString &replacement);

} // namespace corvane
