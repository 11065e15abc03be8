#include "data/accesspool.h"

#include "data/poolstore.h"
#include "platform/runtimeerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <memory>
#include <optional>
#include <unistd.h>

#include <glib.h>
#include <mdbtools.h>

namespace corvane {

namespace {

// A reason without the file it concerns; the public functions put the two together.
struct Failure
{
    QString reason;
};

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

int indexIgnoringCase(const QStringList &names, const QString &name)
{
    const qsizetype exact = names.indexOf(name);
    if (exact >= 0)
        return int(exact);
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

// For each field of the table, its column; a clear reason when fields are missing.
std::vector<int> fieldColumns(const QString &table, const QStringList &columns,
                              const QStringList &fields)
{
    std::vector<int> indexes;
    QStringList missing;
    for (const QString &field : fields) {
        indexes.push_back(indexIgnoringCase(columns, field));
        if (indexes.back() < 0)
            missing << field;
    }
    if (!missing.isEmpty())
        throw Failure{QStringLiteral("table %1 has no field%2 %3")
                          .arg(table, missing.size() > 1 ? QStringLiteral("s") : QString(),
                               missing.join(QStringLiteral(", ")))};
    return indexes;
}

// mdbtools prints numbers with printf, which follows LC_NUMERIC: a German desktop would turn
// 3.5 into "3,5". This switches the calling thread to C numbers and back, leaving the rest of
// the program's locale alone.
class CNumbers
{
public:
    CNumbers()
    {
        locale_t base = duplocale(uselocale(locale_t(nullptr)));
        if (!base)
            return;
        m_c = newlocale(LC_NUMERIC_MASK, "C", base);
        if (!m_c) {
            freelocale(base);
            return;
        }
        m_previous = uselocale(m_c);
    }
    ~CNumbers()
    {
        if (m_c) {
            uselocale(m_previous);
            freelocale(m_c);
        }
    }
    CNumbers(const CNumbers &) = delete;
    CNumbers &operator=(const CNumbers &) = delete;

private:
    locale_t m_c = locale_t(nullptr);
    locale_t m_previous = locale_t(nullptr);
};

// Types mdbtools turns into text; OLE objects, raw binary and attachments have none.
bool readsAsText(int type)
{
    switch (type) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_DATETIME:
    case MDB_TEXT:
    case MDB_MEMO:
    case MDB_REPID:
    case MDB_NUMERIC:
        return true;
    default:
        return false;
    }
}

QString typeName(int type)
{
    switch (type) {
    case MDB_OLE:
        return QStringLiteral("OLE objects");
    case MDB_BINARY:
        return QStringLiteral("binary data");
    case MDB_COMPLEX:
        return QStringLiteral("attachments or value lists");
    default:
        return QStringLiteral("values of Access type %1").arg(type);
    }
}

// Memo values are read whole: bind buffers start this large for tables with memo fields and
// grow while a value fills its buffer, up to the cap.
constexpr std::size_t kMemoBindSize = 256 * 1024;
constexpr std::size_t kMaxBindSize = 64 * 1024 * 1024;
// A value this close to the end of its buffer may have been cut (UTF-8 takes up to 4 bytes).
constexpr std::size_t kCutMargin = 4;

struct FreeBuffer
{
    void operator()(char *buffer) const { std::free(buffer); }
};
using BindBuffer = std::unique_ptr<char[], FreeBuffer>;

struct FreeTable
{
    void operator()(MdbTableDef *table) const { mdb_free_tabledef(table); }
};

// An Access file opened with mdbtools.
class AccessFile
{
public:
    explicit AccessFile(const QString &path)
    {
        const QFileInfo info(path);
        if (info.isDir())
            throw Failure{QStringLiteral("it is a folder")};
        switch (KindOfFile(path)) {
        case FileKind::Missing:
            throw Failure{QStringLiteral("the file does not exist")};
        case FileKind::Empty:
            throw Failure{QStringLiteral("the file is empty")};
        case FileKind::SQLite:
            throw Failure{QStringLiteral("it is a SQLite database, not a Microsoft Access database")};
        case FileKind::Other:
            if (!info.isReadable())
                throw Failure{QStringLiteral("the file cannot be read")};
            throw Failure{QStringLiteral("it is not a Microsoft Access database")};
        case FileKind::Access:
            break;
        }
        m_mdb = mdb_open(encoded(path).constData(), MDB_NOFLAGS);
        if (!m_mdb)
            throw Failure{QStringLiteral("mdbtools cannot open it; the file is damaged or of an "
                                         "unknown Access version")};
        // A file cut short still opens; its catalogue is where that shows.
        if (!mdb_read_catalog(m_mdb, MDB_TABLE)) {
            mdb_close(m_mdb);
            throw Failure{QStringLiteral("its list of tables cannot be read; the file is damaged")};
        }
        m_defaultBindSize = m_mdb->bind_size;
        // Dates and booleans as the same text on every desktop.
        mdb_set_date_fmt(m_mdb, "%Y-%m-%d %H:%M:%S");
        mdb_set_shortdate_fmt(m_mdb, "%Y-%m-%d");
        mdb_set_boolean_fmt_numbers(m_mdb);
    }
    ~AccessFile() { mdb_close(m_mdb); }
    AccessFile(const AccessFile &) = delete;
    AccessFile &operator=(const AccessFile &) = delete;

    QStringList tableNames() const
    {
        QStringList names;
        for (MdbCatalogEntry *entry : userTables())
            names << QString::fromUtf8(entry->object_name);
        return names;
    }

    // The user table of that name ignoring letter case, or null.
    MdbCatalogEntry *find(const QString &name) const
    {
        const std::vector<MdbCatalogEntry *> tables = userTables();
        const int index = indexIgnoringCase(tableNames(), name);
        return index < 0 ? nullptr : tables.at(std::size_t(index));
    }

    // All fields, or the named ones (ignoring letter case) in that order.
    AccessTable read(MdbCatalogEntry *entry, const QStringList &wanted = {})
    {
        AccessTable result;
        result.name = QString::fromUtf8(entry->object_name);
        const std::unique_ptr<MdbTableDef, FreeTable> table(mdb_read_table(entry));
        if (!table || !mdb_read_columns(table.get()))
            throw Failure{QStringLiteral("table %1 cannot be read; the file is damaged")
                              .arg(result.name)};

        QStringList names;
        for (unsigned i = 0; i < table->num_cols; ++i) {
            const auto *column = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
            names << QString::fromUtf8(column->name);
        }
        std::vector<int> picked;
        if (wanted.isEmpty()) {
            for (int i = 0; i < names.size(); ++i)
                picked.push_back(i);
        } else {
            picked = fieldColumns(result.name, names, wanted);
        }

        bool memo = false;
        for (const int i : picked) {
            const auto *column = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, guint(i)));
            if (!readsAsText(column->col_type))
                throw Failure{QStringLiteral("field %1 of table %2 holds %3, not text")
                                  .arg(names.at(i), result.name, typeName(column->col_type))};
            memo = memo || column->col_type == MDB_MEMO;
            result.columns << names.at(i);
        }

        // The library writes up to its bind size into every bound buffer, so buffers are never
        // smaller than that; it cuts longer values silently, so a full buffer means read again.
        std::size_t bindSize = std::max(m_defaultBindSize, memo ? kMemoBindSize : 0);
        for (;;) {
            const std::optional<QList<QStringList>> rows = readRows(table.get(), picked, bindSize);
            if (rows) {
                result.rows = *rows;
                return result;
            }
            if (bindSize >= kMaxBindSize)
                throw Failure{QStringLiteral("table %1 holds a value longer than %2 MiB")
                                  .arg(result.name)
                                  .arg(kMaxBindSize / (1024 * 1024))};
            bindSize *= 4;
        }
    }

private:
    std::vector<MdbCatalogEntry *> userTables() const
    {
        std::vector<MdbCatalogEntry *> tables;
        for (unsigned i = 0; i < m_mdb->num_catalog; ++i) {
            auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(m_mdb->catalog, i));
            if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
                tables.push_back(entry);
        }
        return tables;
    }

    // Every record, or nothing when a value may not have fitted the buffers.
    std::optional<QList<QStringList>> readRows(MdbTableDef *table, const std::vector<int> &picked,
                                               std::size_t bindSize)
    {
        mdb_set_bind_size(m_mdb, bindSize);
        // Unbound on every way out, so the table never points at freed buffers.
        struct Unbind
        {
            MdbTableDef *table;
            const std::vector<int> &picked;
            ~Unbind()
            {
                for (const int i : picked)
                    mdb_bind_column(table, i + 1, nullptr, nullptr);
            }
        };
        std::vector<BindBuffer> buffers;
        const Unbind unbind{table, picked};
        for (const int i : picked) {
            // calloc: large buffers cost only the pages a value touches.
            buffers.emplace_back(static_cast<char *>(std::calloc(bindSize, 1)));
            if (!buffers.back())
                throw Failure{QStringLiteral("not enough memory to read table %1")
                                  .arg(QString::fromUtf8(table->name))};
            mdb_bind_column(table, i + 1, buffers.back().get(), nullptr);
        }
        const CNumbers numbers;
        QList<QStringList> rows;
        mdb_rewind_table(table);
        while (mdb_fetch_row(table)) {
            QStringList values;
            values.reserve(qsizetype(buffers.size()));
            for (const BindBuffer &buffer : buffers) {
                const std::size_t length = strnlen(buffer.get(), bindSize);
                if (length + kCutMargin >= bindSize)
                    return std::nullopt;
                values << QString::fromUtf8(buffer.get(), qsizetype(length));
            }
            rows << values;
        }
        return rows;
    }

    MdbHandle *m_mdb = nullptr;
    std::size_t m_defaultBindSize = MDB_BIND_SIZE;
};

// SQLite's files for a database: the file and its journals.
void removeDatabaseFiles(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// A name beside target that nothing has yet, for the pool while it is written.
QString partialName(const QString &target)
{
    for (;;) {
        const QString name = target + QStringLiteral(".partial-%1")
                                          .arg(QRandomGenerator::global()->generate(), 8, 16,
                                               QLatin1Char('0'));
        if (!QFileInfo::exists(name) && !QFileInfo::exists(name + QLatin1String("-journal")))
            return name;
    }
}

// Writes both tables into a new file beside target and returns its name; on failure nothing
// of it remains.
QString writePartial(const AccessTable &pool, const AccessTable *hints, const QString &target,
                     AccessConversion &done)
{
    // Fields first: a table without them never gets as far as a file.
    const std::vector<int> poolColumns = fieldColumns(PoolTable().name, pool.columns,
                                                      PoolTable().fields);
    const std::vector<int> hintColumns = hints ? fieldColumns(HintsTable().name, hints->columns,
                                                              HintsTable().fields)
                                               : std::vector<int>();
    const QString partial = partialName(target);
    try {
        std::shared_ptr<PoolStore> store = PoolStore::create(partial);
        // One transaction: the partial file is either empty or whole, and it is fast.
        store->db().exec("BEGIN");
        const auto append = [&](const TableSpec &into, const AccessTable &table,
                                const std::vector<int> &columns) {
            PoolStore::Appender appender(*store, into);
            QStringList values(qsizetype(columns.size()));
            for (const QStringList &row : table.rows) {
                for (std::size_t i = 0; i < columns.size(); ++i)
                    values[qsizetype(i)] = row.value(columns[i]);
                appender.append(values);
            }
            return int(table.rows.size());
        };
        done.questions = append(PoolTable(), pool, poolColumns);
        done.hints = hints ? append(HintsTable(), *hints, hintColumns) : 0;
        done.hadHints = hints != nullptr;
        store->db().exec("COMMIT");
    } catch (const RuntimeError &error) {
        removeDatabaseFiles(partial);
        QString reason = error.message();
        if (reason.endsWith(QLatin1Char('.')))
            reason.chop(1);
        throw Failure{QStringLiteral("writing \"%1\" failed: %2").arg(shown(target), reason)};
    } catch (...) {
        removeDatabaseFiles(partial);
        throw;
    }
    return partial;
}

// Moves the finished pool to target, which must still be free.
void moveIntoPlace(const QString &partial, const QString &target)
{
    QFile file(partial);
    // QFile::rename never replaces an existing file.
    if (!file.rename(target)) {
        const QString reason = QFileInfo::exists(target)
                                   ? QStringLiteral("\"%1\" appeared meanwhile").arg(shown(target))
                                   : file.errorString();
        removeDatabaseFiles(partial);
        throw Failure{QStringLiteral("cannot move the new pool to \"%1\": %2")
                          .arg(shown(target), reason)};
    }
}

QString keptName(const QString &path, int number)
{
    return path + QStringLiteral(".access")
           + (number == 0 ? QString() : QStringLiteral(".%1").arg(number));
}

// Gives path the file `replacement` and keeps the original under the first free kept name.
// A hard link keeps the original first, so path always names a whole file, old or new, even
// if the process dies in between; where links are impossible two renames do the same.
QString replaceKeepingOriginal(const QString &path, const QString &replacement)
{
    const auto fail = [&](const QString &reason) {
        removeDatabaseFiles(replacement);
        return Failure{reason};
    };
    const QByteArray original = encoded(path);
    QString kept;
    bool linked = false;
    for (int number = 0;; ++number) {
        kept = keptName(path, number);
        if (::link(original.constData(), encoded(kept).constData()) == 0) {
            linked = true;
            break;
        }
        if (errno != EEXIST)
            break;
    }
    if (linked) {
        if (std::rename(encoded(replacement).constData(), original.constData()) != 0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            ::unlink(encoded(kept).constData());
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
                           .arg(shown(kept), file.errorString()));
    }
    QFile file(replacement);
    if (!file.rename(path)) {
        const QString reason = file.errorString();
        QFile::rename(kept, path);
        throw fail(QStringLiteral("cannot put the new pool in its place: %1").arg(reason));
    }
    return kept;
}

void requireFree(const QString &target)
{
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        throw Failure{QStringLiteral("\"%1\" already exists").arg(shown(target))};
}

AccessConversion writeNew(const AccessTable &pool, const AccessTable *hints,
                          const QString &target)
{
    requireFree(target);
    AccessConversion done;
    moveIntoPlace(writePartial(pool, hints, target, done), target);
    return done;
}

AccessConversion writeInPlace(const AccessTable &pool, const AccessTable *hints,
                              const QString &path)
{
    if (!QFileInfo::exists(path))
        throw Failure{QStringLiteral("the file does not exist")};
    AccessConversion done;
    const QString partial = writePartial(pool, hints, path, done);
    // Whoever could read or write the old pool can do the same with the new one.
    QFile::setPermissions(partial, QFile::permissions(path));
    done.keptOriginal = replaceKeepingOriginal(path, partial);
    return done;
}

// Table pool is required; Hints is optional, as a pool without hints is still a pool.
struct PoolTables
{
    AccessTable pool;
    std::optional<AccessTable> hints;
};

PoolTables readPoolTables(const QString &path)
{
    AccessFile file(path);
    MdbCatalogEntry *pool = file.find(PoolTable().name);
    if (!pool)
        throw Failure{QStringLiteral("no table %1").arg(PoolTable().name)};
    PoolTables tables;
    tables.pool = file.read(pool, PoolTable().fields);
    if (MdbCatalogEntry *hints = file.find(HintsTable().name))
        tables.hints = file.read(hints, HintsTable().fields);
    return tables;
}

RuntimeError cannot(const char *doing, const QString &path, const Failure &failure)
{
    return RuntimeError(QStringLiteral("Cannot %1 \"%2\": %3.")
                            .arg(QLatin1String(doing), shown(path), failure.reason));
}

} // namespace

AccessConversion ConvertAccessPool(const QString &accessPath, const QString &sqlitePath)
{
    try {
        requireFree(sqlitePath);
        const PoolTables tables = readPoolTables(accessPath);
        return writeNew(tables.pool, tables.hints ? &*tables.hints : nullptr, sqlitePath);
    } catch (const Failure &failure) {
        throw cannot("convert", accessPath, failure);
    }
}

AccessConversion ConvertAccessPoolInPlace(const QString &path)
{
    try {
        // Read whole before anything is renamed: a failure leaves the original untouched.
        const PoolTables tables = readPoolTables(path);
        return writeInPlace(tables.pool, tables.hints ? &*tables.hints : nullptr, path);
    } catch (const Failure &failure) {
        throw cannot("convert", path, failure);
    }
}

QStringList AccessTableNames(const QString &path)
{
    try {
        return AccessFile(path).tableNames();
    } catch (const Failure &failure) {
        throw cannot("read", path, failure);
    }
}

AccessTable ReadAccessTable(const QString &path, const QString &name)
{
    try {
        AccessFile file(path);
        MdbCatalogEntry *entry = file.find(name);
        if (!entry)
            throw Failure{QStringLiteral("no table %1").arg(name)};
        return file.read(entry);
    } catch (const Failure &failure) {
        throw cannot("read", path, failure);
    }
}

AccessConversion WritePool(const AccessTable &pool, const AccessTable *hints,
                           const QString &sqlitePath)
{
    try {
        return writeNew(pool, hints, sqlitePath);
    } catch (const Failure &failure) {
        throw cannot("write the pool", sqlitePath, failure);
    }
}

AccessConversion WritePoolInPlace(const AccessTable &pool, const AccessTable *hints,
                                  const QString &path)
{
    try {
        return writeInPlace(pool, hints, path);
    } catch (const Failure &failure) {
        throw cannot("convert", path, failure);
    }
}

} // namespace corvane
