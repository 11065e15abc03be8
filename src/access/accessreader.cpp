#include "access/accessreader.h"

#include "core/paths.h"
#include "core/runtimeerror.h"
#include "core/text.h"
#include "pool/poolschema.h"
#include "pool/poolwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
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
        const QString problem = FileKindProblem(path, WantedFile::AccessDatabase);
        if (!problem.isEmpty())
            throw RuntimeError::reasonOnly(problem);
        m_mdb = mdb_open(EncodedPath(path).constData(), MDB_NOFLAGS);
        if (!m_mdb)
            throw RuntimeError::reasonOnly(QStringLiteral("mdbtools cannot open it; the file is damaged or of an "
                                         "unknown Access version"));
        // A file cut short still opens; its catalogue is where that shows.
        if (!mdb_read_catalog(m_mdb, MDB_TABLE)) {
            mdb_close(m_mdb);
            throw RuntimeError::reasonOnly(QStringLiteral("its list of tables cannot be read; the file is damaged"));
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
        const int index = IndexIgnoringCase(tableNames(), name);
        return index < 0 ? nullptr : tables.at(std::size_t(index));
    }

    // All fields, or the named ones (ignoring letter case) in that order.
    AccessTable read(MdbCatalogEntry *entry, const QStringList &wanted = {})
    {
        AccessTable result;
        result.name = QString::fromUtf8(entry->object_name);
        const std::unique_ptr<MdbTableDef, FreeTable> table(mdb_read_table(entry));
        if (!table || !mdb_read_columns(table.get()))
            throw RuntimeError::reasonOnly(QStringLiteral("table %1 cannot be read; the file is damaged")
                              .arg(result.name));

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
            picked = FieldColumns(result.name, names, wanted);
        }

        bool memo = false;
        for (const int i : picked) {
            const auto *column = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, guint(i)));
            if (!readsAsText(column->col_type))
                throw RuntimeError::reasonOnly(QStringLiteral("field %1 of table %2 holds %3, not text")
                                  .arg(names.at(i), result.name, typeName(column->col_type)));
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
                throw RuntimeError::reasonOnly(QStringLiteral("table %1 holds a value longer than %2 MiB")
                                  .arg(result.name)
                                  .arg(kMaxBindSize / (1024 * 1024)));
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
                throw RuntimeError::reasonOnly(QStringLiteral("not enough memory to read table %1")
                                  .arg(QString::fromUtf8(table->name)));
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
        throw RuntimeError::reasonOnly(QStringLiteral("no table %1").arg(PoolTable().name));
    PoolTables tables;
    tables.pool = file.read(pool, PoolTable().fields);
    if (MdbCatalogEntry *hints = file.find(HintsTable().name))
        tables.hints = file.read(hints, HintsTable().fields);
    return tables;
}

// mdbtools writes its complaints ("offset 4096 is beyond EOF", "Unable to bind columns...")
// straight to the terminal. While it works they go to a temporary file instead; the last one
// joins the reason of a failure, and none reaches the student otherwise.
class LibraryOutput
{
public:
    LibraryOutput()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        m_file = std::tmpfile();
        if (!m_file)
            return;
        m_savedOut = ::dup(STDOUT_FILENO);
        m_savedErr = ::dup(STDERR_FILENO);
        ::dup2(::fileno(m_file), STDOUT_FILENO);
        ::dup2(::fileno(m_file), STDERR_FILENO);
    }
    ~LibraryOutput()
    {
        restore();
        if (m_file)
            std::fclose(m_file);
    }
    LibraryOutput(const LibraryOutput &) = delete;
    LibraryOutput &operator=(const LibraryOutput &) = delete;

    // The last line the library wrote, or empty.
    QString lastLine()
    {
        restore();
        if (!m_file)
            return QString();
        std::rewind(m_file);
        QString last;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, m_file)) {
            const QString line = QString::fromLocal8Bit(buffer).trimmed();
            if (!line.isEmpty())
                last = line;
        }
        return last;
    }

private:
    void restore()
    {
        if (m_savedOut < 0)
            return;
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(m_savedOut, STDOUT_FILENO);
        ::dup2(m_savedErr, STDERR_FILENO);
        ::close(m_savedOut);
        ::close(m_savedErr);
        m_savedOut = m_savedErr = -1;
    }

    std::FILE *m_file = nullptr;
    int m_savedOut = -1;
    int m_savedErr = -1;
};

// The reason, with the file and what was being done.
[[noreturn]] void rethrowFor(const char *doing, const QString &path, const RuntimeError &error,
                             LibraryOutput &output)
{
    QString reason = error.reason();
    const QString said = output.lastLine();
    if (!said.isEmpty())
        reason += QStringLiteral(" (mdbtools: %1)").arg(said);
    throw RuntimeError(QStringLiteral("Cannot %1 \"%2\": %3.")
                           .arg(QLatin1String(doing), ShownPath(path), reason),
                       path, reason);
}

} // namespace

AccessConversion ConvertAccessPool(const QString &accessPath, const QString &sqlitePath)
{
    LibraryOutput output;
    try {
        RequireFreeName(sqlitePath);
        const PoolTables tables = readPoolTables(accessPath);
        return WritePool(tables.pool, tables.hints ? &*tables.hints : nullptr, sqlitePath,
                         QFileInfo(accessPath).fileName());
    } catch (const RuntimeError &error) {
        rethrowFor("convert", accessPath, error, output);
    }
}

AccessConversion ConvertAccessPoolInPlace(const QString &path)
{
    LibraryOutput output;
    try {
        // Read whole before anything is renamed: a failure leaves the original untouched.
        const PoolTables tables = readPoolTables(path);
        return WritePoolInPlace(tables.pool, tables.hints ? &*tables.hints : nullptr, path,
                                QFileInfo(path).fileName());
    } catch (const RuntimeError &error) {
        rethrowFor("convert", path, error, output);
    }
}

QStringList AccessTableNames(const QString &path)
{
    LibraryOutput output;
    try {
        return AccessFile(path).tableNames();
    } catch (const RuntimeError &error) {
        rethrowFor("read", path, error, output);
    }
}

AccessTable ReadAccessTable(const QString &path, const QString &name)
{
    LibraryOutput output;
    try {
        AccessFile file(path);
        MdbCatalogEntry *entry = file.find(name);
        if (!entry)
            throw RuntimeError::reasonOnly(QStringLiteral("no table %1").arg(name));
        return file.read(entry);
    } catch (const RuntimeError &error) {
        rethrowFor("read", path, error, output);
    }
}

} // namespace corvane
