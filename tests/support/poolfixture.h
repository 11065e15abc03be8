#pragma once

#include "pool/poolstore.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace corvane::test {

// A fresh pool in a temporary folder holding exactly the records a test names. The texts say
// what they are: question "q of G1A01", choices "A of G1A01" ... "D of G1A01".
class PoolFixture
{
public:
    PoolFixture();

    // Appends a question; the answer is the field's text as given.
    PoolFixture &question(const QString &number, const QString &answer = QStringLiteral("1"));
    // Appends a question with all fields given.
    PoolFixture &record(const QStringList &fields);
    PoolFixture &hint(const QString &number, const QString &text);

    QString path() const;
    QString folder() const { return m_dir.path(); }
    std::shared_ptr<PoolStore> store();
    // Opens a second connection to read what was stored.
    std::shared_ptr<PoolStore> reopen() const;

    // Copies a file of the built sample folder (a diagram, the table) next to the pool.
    void copySample(const QString &name) const;
    // Makes the pool's folder the working directory for as long as the fixture lives.
    void enter();

    ~PoolFixture();

private:
    QTemporaryDir m_dir;
    std::shared_ptr<PoolStore> m_store;
    QString m_previousDir;
};

} // namespace corvane::test
