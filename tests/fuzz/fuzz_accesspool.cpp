// libFuzzer target for reading and converting Access pools (scripts/fuzz; seeds: corpus/accesspool/
// and the shared Access files). mdbtools itself is not instrumented, so coverage guides only our
// side; its crashes and heap misuse still show.
//
// Known: Debian's mdbtools 1.0.0 can loop without end, allocating, inside mdb_read_catalog ->
// mdb_kkd_to_props on a damaged table-properties blob; libFuzzer reports that as out-of-memory
// within a few hundred runs from testV1997.mdb. Such a report with that stack is the library's.
//
// Input: the bytes of the Access file. Every table is read, then the file is converted; a
// conversion either makes a pool holding what was read or fails leaving nothing behind.

#include "access/accessreader.h"
#include "pool/poolwriter.h"
#include "pool/poolstore.h"
#include "core/runtimeerror.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace corvane;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    require(dir.isValid());
    const QString access = dir.filePath(QStringLiteral("tolvin2.mdb"));
    const QString target = dir.filePath(QStringLiteral("pool.db"));
    {
        QFile file(access);
        require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        require(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }

    try {
        for (const QString &name : AccessTableNames(access)) {
            const AccessTable table = ReadAccessTable(access, name);
            for (const QStringList &row : table.rows)
                require(row.size() == table.columns.size());
        }
    } catch (const RuntimeError &error) {
        require(error.message().startsWith(QStringLiteral("Cannot read \"")));
    }

    try {
        const AccessConversion done = ConvertAccessPool(access, target);
        const auto store = PoolStore::open(target);
        require(store->rowids(PoolTable()).size() == std::size_t(done.questions));
        require(store->rowids(HintsTable()).size() == std::size_t(done.hints));
    } catch (const RuntimeError &error) {
        require(error.message().startsWith(QStringLiteral("Cannot convert \"")));
        require(!QFile::exists(target));
    }
    // Nothing but the input and a finished pool may remain.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : left)
        require(name == QLatin1String("tolvin2.mdb") || name == QLatin1String("pool.db"));
    QFile::remove(target);
    return 0;
}
