/*
 * Creates the pool file in the fixture's own temporary folder at construction and keeps one shared
 * store on it. question, record and hint append rows through that store and return the fixture, so
 * calls chain. reopen opens a separate connection on the same path, and enter moves the working
 * directory into the folder until the destructor moves it back.
 */
#include "support/poolfixture.h"

#include <QDir>
#include <QFile>

namespace corvane::test {

PoolFixture::PoolFixture()
{
    m_store = PoolStore::create(path());
}

PoolFixture::~PoolFixture()
{
    // Nothing to restore unless enter ran, since only enter fills m_previousDir.
    if (!m_previousDir.isEmpty())
        QDir::setCurrent(m_previousDir);
}

QString PoolFixture::path() const
{
    return m_dir.filePath(QString::fromLatin1(kPoolFileName));
}

PoolFixture &PoolFixture::question(const QString &number, const QString &answer)
{
    // question("G1A01") stores "G1A01", "q of G1A01", "A of G1A01" through "D of G1A01", and the
    // answer "1".
    return record({number, QStringLiteral("q of ") + number, QStringLiteral("A of ") + number,
                   QStringLiteral("B of ") + number, QStringLiteral("C of ") + number,
                   QStringLiteral("D of ") + number, answer});
}

PoolFixture &PoolFixture::record(const QStringList &fields)
{
    m_store->insert(PoolTable(), fields);
    return *this;
}

PoolFixture &PoolFixture::hint(const QString &number, const QString &text)
{
    m_store->insert(HintsTable(), {number, text});
    return *this;
}

std::shared_ptr<PoolStore> PoolFixture::store()
{
    return m_store;
}

std::shared_ptr<PoolStore> PoolFixture::reopen() const
{
    return PoolStore::open(path());
}

void PoolFixture::copySample(const QString &name) const
{
    const QString target = m_dir.filePath(name);
    // QFile::copy does not overwrite an existing target, so any earlier copy is removed first.
    QFile::remove(target);
    QFile::copy(QStringLiteral(CORVANE_SAMPLE_BUILD "/") + name, target);
}

void PoolFixture::enter()
{
    // Only the first enter saves a folder, so calling enter twice still leads back to the
    // directory from before the fixture.
    if (m_previousDir.isEmpty())
        m_previousDir = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
}

} // namespace corvane::test
