#include "pool/poolstore.h"

#include "core/runtimeerror.h"
#include "pool/optionaltables.h"
#include "pool/poolwriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <numeric>
#include <set>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace corvane {

namespace {

RuntimeError openError(const QString &path, const QString &reason)
{
    const QFileInfo info(path);
    return RuntimeError(QStringLiteral("Cannot open the question pool \"%1\" in %2: %3.")
                            .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath()),
                                 reason),
                        path, reason);
}

// Whether this process may write the path. Asked with the effective ids and capabilities,
// which decide what open() will be allowed, rather than through access(), which lets a
// privileged user through whatever the permission bits say.
bool mayWrite(const QString &path)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
}

// Byte 18 of a SQLite file is 2 in write-ahead-log mode.
bool isInWalMode(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(20);
    return head.size() == 20 && head.at(18) == 2;
}

// Keeps a pass over a whole table or index from filling SQLite's page cache for as long as it
// lives: the pages are read once, and on a large pool megabytes of memory new to the process
// would cost more than the reading itself.
class SmallPageCache
{
public:
    explicit SmallPageCache(SqliteDb &db)
        : m_db(db)
    {
        Statement size(db, QStringLiteral("PRAGMA cache_size"));
        if (size.step())
            m_saved = size.integer(0);
        db.exec("PRAGMA cache_size = 16");
    }
    ~SmallPageCache()
    {
        const QByteArray restore = "PRAGMA cache_size = " + QByteArray::number(m_saved);
        sqlite3_exec(m_db.handle(), restore.constData(), nullptr, nullptr, nullptr);
    }
    SmallPageCache(const SmallPageCache &) = delete;
    SmallPageCache &operator=(const SmallPageCache &) = delete;

private:
    SqliteDb &m_db;
    qint64 m_saved = -2000; // SQLite's default: 2,000 KiB
};

} // namespace

PoolStore::PoolStore(const QString &path, SqliteDb::Mode mode)
    : m_db(path, mode)
{
}

std::shared_ptr<PoolStore> PoolStore::open(const QString &path)
{
    const QString problem = FileKindProblem(path, WantedFile::Pool);
    if (!problem.isEmpty())
        throw openError(path, problem);
    // A write-protected folder lets SQLite open the file for writing, and then every write fails
    // for want of its journal; opened read-only, the trainer knows from the start.
    QString readOnlyReason;
    if (!mayWrite(path))
        readOnlyReason = QStringLiteral("the file is write-protected");
    else if (!mayWrite(QFileInfo(path).absolutePath()))
        readOnlyReason = QStringLiteral("its folder is write-protected");
    SqliteDb::Mode mode = readOnlyReason.isEmpty() ? SqliteDb::Mode::ReadWrite : SqliteDb::Mode::ReadOnly;
    // A pool left in write-ahead-log mode (an import that was stopped) needs lock files beside
    // it even to be read; in a write-protected folder it is read as a file nothing can change,
    // unless its log still holds changes, which only a writable folder lets SQLite take in.
    if (!readOnlyReason.isEmpty() && !mayWrite(QFileInfo(path).absolutePath()) && isInWalMode(path)) {
        const QFileInfo wal(path + QStringLiteral("-wal"));
        if (wal.exists() && wal.size() > 0)
            throw openError(path, QStringLiteral("its changes in \"%1\" cannot be read while its folder is "
                                                 "write-protected; make the folder writable and start "
                                                 "Corvane once")
                                      .arg(wal.fileName()));
        mode = SqliteDb::Mode::ReadOnlyImmutable;
    }
    std::shared_ptr<PoolStore> store;
    try {
        store.reset(new PoolStore(path, mode));
        store->m_readOnlyReason = readOnlyReason;
        CheckPoolSchema(store->m_db);
    } catch (const RuntimeError &error) {
        throw openError(path, error.reason());
    }
    store->ensureIndexes();
    store->m_hasFigures = HasTable(store->m_db, FiguresTable());
    return store;
}

void PoolStore::reopen()
{
    // Checked as a start checks it, on a connection of its own, before this one moves over.
    const std::shared_ptr<PoolStore> there = open(path());
    if (there->isReadOnly() && !isReadOnly())
        throw openError(path(), there->readOnlyReason());
    m_statements.clear();
    m_db.reopen();
    ensureIndexes();
    m_hasFigures = HasTable(m_db, FiguresTable());
}

QString PoolStore::readOnlyReason() const
{
    if (!isReadOnly())
        return QString();
    return m_readOnlyReason.isEmpty() ? QStringLiteral("the file cannot be written") : m_readOnlyReason;
}

QString PoolStore::readOnlyNotice() const
{
    if (!isReadOnly())
        return QString();
    const QFileInfo info(path());
    return QStringLiteral("The question pool \"%1\" in %2 is read-only: %3. Hints you type "
                          "cannot be stored.")
        .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath()), readOnlyReason());
}

std::shared_ptr<PoolStore> PoolStore::create(const QString &path)
{
    if (QFileInfo::exists(path))
        throw RuntimeError(QStringLiteral("Cannot create \"%1\": the file already exists.").arg(path));
    std::shared_ptr<PoolStore> store(new PoolStore(path, SqliteDb::Mode::Create));
    // One commit for the whole schema: one wait for the disk, not four.
    Transaction transaction(store->m_db);
    CreatePoolSchema(store->m_db);
    store->ensureIndexes();
    transaction.commit();
    return store;
}

void PoolStore::ensureIndexes()
{
    if (m_db.isReadOnly())
        return;
    // Finds by number must stay fast on large pools. A pool that another program holds locked
    // just goes without; the finds still work.
    try {
        m_db.exec("CREATE INDEX IF NOT EXISTS pool_gnumber ON pool (GNumber COLLATE NOCASE)");
        m_db.exec("CREATE INDEX IF NOT EXISTS hints_gn ON Hints (GN COLLATE NOCASE)");
    } catch (const RuntimeError &) {
    }
}

Statement &PoolStore::cached(const QString &key, const QString &sql)
{
    auto it = m_statements.find(key);
    if (it == m_statements.end())
        it = m_statements.emplace(key, std::make_unique<Statement>(m_db, sql)).first;
    it->second->reset();
    return *it->second;
}

std::vector<std::int64_t> PoolStore::rowids(const TableSpec &table)
{
    const QString name = QuoteIdentifier(table.name);
    const SmallPageCache smallCache(m_db);
    // Rowids are unique, so when the lowest, the highest and the count agree they are every
    // number in between: a pool written in one go then costs no step per record at open.
    Statement &bounds = cached(QStringLiteral("bounds:") + table.name,
                               QStringLiteral("SELECT (SELECT min(rowid) FROM %1), (SELECT max(rowid) "
                                              "FROM %1), (SELECT count(*) FROM %1)")
                                   .arg(name));
    const bool row = bounds.step();
    const std::int64_t lowest = row ? bounds.integer(0) : 0;
    const std::int64_t highest = row ? bounds.integer(1) : 0;
    const std::int64_t count = row ? bounds.integer(2) : 0;
    bounds.reset();
    std::vector<std::int64_t> ids;
    if (count <= 0)
        return ids;
    if (static_cast<std::uint64_t>(highest) - static_cast<std::uint64_t>(lowest) + 1
        == static_cast<std::uint64_t>(count)) {
        ids.resize(static_cast<size_t>(count));
        std::iota(ids.begin(), ids.end(), lowest);
        return ids;
    }
    // With gaps: without ORDER BY, SQLite reads the rowids from the small number index instead
    // of every page of the table; sorted here instead.
    Statement &query = cached(QStringLiteral("rowids:") + table.name,
                              QStringLiteral("SELECT rowid FROM %1").arg(name));
    ids.reserve(static_cast<size_t>(count));
    while (query.step())
        ids.push_back(query.integer(0));
    query.reset();
    if (!std::is_sorted(ids.begin(), ids.end()))
        std::sort(ids.begin(), ids.end());
    return ids;
}

std::optional<QStringList> PoolStore::record(const TableSpec &table, std::int64_t rowid)
{
    Statement &query = cached(QStringLiteral("record:") + table.name,
                              QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                                  .arg(QuotedFieldList(table), QuoteIdentifier(table.name)));
    query.bind(1, rowid);
    if (!query.step())
        return std::nullopt;
    QStringList values;
    for (int i = 0; i < table.fields.size(); ++i)
        values << query.text(i);
    query.reset();
    return values;
}

std::vector<std::int64_t> PoolStore::find(const TableSpec &table, int field, const QString &value)
{
    const QString name = table.fields.at(field);
    Statement &query = cached(QStringLiteral("find:%1.%2").arg(table.name, name),
                              QStringLiteral("SELECT rowid FROM %1 WHERE %2 = ?1 COLLATE NOCASE "
                                             "ORDER BY rowid")
                                  .arg(QuoteIdentifier(table.name), QuoteIdentifier(name)));
    query.bind(1, value);
    std::vector<std::int64_t> ids;
    while (query.step())
        ids.push_back(query.integer(0));
    query.reset();
    return ids;
}

void PoolStore::reloadOptionalTables()
{
    m_statements.clear();
    m_hasFigures = HasTable(m_db, FiguresTable());
}

QByteArray PoolStore::contentDigest()
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const char *table : {"pool", "Hints", "Figures", "Syllabus", "Withdrawn", "ExamRules", "QuestionTexts"}) {
        const QString name = QString::fromLatin1(table);
        if (!HasTable(m_db, name))
            continue;
        Statement rows(m_db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QuoteIdentifier(name)));
        const int columns = rows.columnCount();
        digest.addData(name.toUtf8());
        while (rows.step()) {
            for (int column = 0; column < columns; ++column) {
                const QByteArray value = rows.text(column).toUtf8();
                digest.addData(QByteArray(QByteArray::number(value.size()) + ':' + value));
            }
        }
    }
    return digest.result();
}

std::optional<QString> PoolStore::figureFile(const QString &number)
{
    if (!m_hasFigures)
        return std::nullopt;
    Statement &query = cached(QStringLiteral("figure"), FigureFileQuery());
    query.bind(1, number);
    std::optional<QString> file;
    if (query.step())
        file = query.text(0);
    query.reset();
    // Bitmaps are found by bare name in the pool's folder; a name with a path is not one of ours.
    if (file && (file->isEmpty() || file->contains(QLatin1Char('/')) || file->contains(QLatin1Char('\\'))))
        return std::nullopt;
    return file;
}

std::int64_t PoolStore::insert(const TableSpec &table, const QStringList &values)
{
    Appender appender(*this, table);
    return appender.append(values);
}

PoolStore::Appender::Appender(PoolStore &store, const TableSpec &table)
    : m_store(store)
    , m_insert(store.m_db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(QuoteIdentifier(table.name), QuotedFieldList(table),
                                    [&] {
                                        QStringList marks;
                                        for (int i = 1; i <= table.fields.size(); ++i)
                                            marks << QStringLiteral("?%1").arg(i);
                                        return marks.join(QStringLiteral(", "));
                                    }()))
{
}

std::int64_t PoolStore::Appender::append(const QStringList &values)
{
    Transaction transaction(m_store.m_db);
    m_insert.reset();
    for (int i = 0; i < values.size(); ++i)
        m_insert.bind(i + 1, values.at(i));
    m_insert.step();
    const std::int64_t rowid = sqlite3_last_insert_rowid(m_store.m_db.handle());
    transaction.commit();
    return rowid;
}

void PoolStore::update(const TableSpec &table, std::int64_t rowid,
                       const std::map<int, QString> &changed)
{
    if (changed.empty())
        return;
    QStringList sets;
    for (const auto &[field, value] : changed)
        sets << QStringLiteral("%1 = ?%2").arg(QuoteIdentifier(table.fields.at(field))).arg(field + 2);
    Transaction transaction(m_db);
    Statement statement(m_db, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?1")
                                  .arg(QuoteIdentifier(table.name), sets.join(QStringLiteral(", "))));
    statement.bind(1, rowid);
    for (const auto &[field, value] : changed)
        statement.bind(field + 2, value);
    statement.step();
    transaction.commit();
}

void PoolStore::remove(const TableSpec &table, std::int64_t rowid)
{
    Transaction transaction(m_db);
    Statement statement(m_db, QStringLiteral("DELETE FROM %1 WHERE rowid = ?1")
                                  .arg(QuoteIdentifier(table.name)));
    statement.bind(1, rowid);
    statement.step();
    transaction.commit();
}

std::int64_t PoolStore::dataVersion()
{
    Statement &query = cached(QStringLiteral("dataVersion"), QStringLiteral("PRAGMA data_version"));
    query.reset();
    const std::int64_t version = query.step() ? query.integer(0) : -1;
    query.reset();
    return version;
}

QString PoolStore::firstNumberOfElement(QChar element)
{
    const QString &number = PoolTable().fields.at(FieldIndex(PoolField::GNumber));
    Statement first(m_db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY rowid LIMIT 1")
                              .arg(QuoteIdentifier(number), QuoteIdentifier(PoolTable().name),
                                   ElementCondition(number)));
    first.bind(1, QString(element.toUpper()));
    return first.step() ? first.text(0) : QString();
}

namespace {

// Pages the log may grow by before it is copied into the file.
constexpr int kCheckpointPages = 256;

QString journalMode(SqliteDb &db)
{
    Statement mode(db, QStringLiteral("PRAGMA journal_mode"));
    return mode.step() ? mode.text(0).toLower() : QString();
}

} // namespace

PoolStore::FastCommits::FastCommits(PoolStore &store)
    : m_db(store.m_db)
{
    try {
        m_db.exec("PRAGMA journal_mode = WAL");
        m_db.exec("PRAGMA synchronous = NORMAL");
        m_db.exec(QByteArray("PRAGMA wal_autocheckpoint = " + QByteArray::number(kCheckpointPages)).constData());
    } catch (const RuntimeError &) {
        // Without the log the import is only slower.
        return;
    }
    // Twice the pages between checkpoints, or once where the disk has no room for that; without
    // it (a disk already full) the import goes on as well.
    Statement pageSize(m_db, QStringLiteral("PRAGMA page_size"));
    const qint64 pages = kCheckpointPages * (pageSize.step() ? pageSize.integer(0) : 65536);
    const QString name = PartialName(store.path());
    const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const bool made = ::posix_fallocate(fd, 0, 2 * pages) == 0
                      || (::ftruncate(fd, 0) == 0 && ::posix_fallocate(fd, 0, pages) == 0);
    ::close(fd);
    if (made)
        m_reserve = name;
    else
        QFile::remove(name);
}

PoolStore::FastCommits::~FastCommits()
{
    finish();
}

bool PoolStore::FastCommits::finish()
{
    if (m_finished)
        return m_restored;
    m_finished = true;
    if (!m_reserve.isEmpty())
        QFile::remove(m_reserve);
    try {
        m_db.exec("PRAGMA synchronous = EXTRA");
        m_db.exec("PRAGMA wal_checkpoint(FULL)");
        m_db.exec("PRAGMA journal_mode = DELETE");
        m_restored = journalMode(m_db) == QLatin1String("delete");
    } catch (const RuntimeError &) {
        m_restored = false;
    }
    return m_restored;
}

} // namespace corvane
