#pragma once

// The three current published pools of ../shared/data/pools, built once per test program the
// way a student builds them: corvane-pool import-official with --figures on the pool's folder,
// each into a folder of its own. Tests that need them skip, saying why, when they are absent.

#include "pool/poolschema.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

namespace corvane::test {

struct CurrentPool
{
    QString name;   // "technician-2026-2030"
    QString folder; // holds tolvin2.mdb and the converted bitmaps
};

class CurrentPools
{
public:
    static CurrentPools &instance()
    {
        static CurrentPools pools;
        return pools;
    }

    // The built pools; empty when they are absent (a test skips) or could not be built (a test
    // fails), and then problem() says why.
    const std::vector<CurrentPool> &pools() const { return m_pools; }
    bool absent() const { return m_absent; }
    const QString &problem() const { return m_problem; }

private:
    CurrentPools()
    {
        const QString source = QStringLiteral(CORVANE_SHARED_DATA "/pools");
        for (const char *name : {"technician-2026-2030", "general-2023-2027", "extra-2024-2028"}) {
            CurrentPool pool{QString::fromLatin1(name), m_dir.filePath(QString::fromLatin1(name))};
            const QString folder = source + QLatin1Char('/') + pool.name;
            const QString text = folder + QLatin1Char('/') + pool.name + QStringLiteral(".txt");
            if (!QFileInfo::exists(text)) {
                m_problem = QStringLiteral("the current pools are absent (%1)").arg(text);
                m_absent = true;
                m_pools.clear();
                return;
            }
            QDir().mkpath(pool.folder);
            QProcess tool;
            tool.setWorkingDirectory(pool.folder);
            tool.start(QStringLiteral(CORVANE_TOOL_BINARY),
                       {QStringLiteral("import-official"), text, QStringLiteral("--figures"), folder});
            if (!tool.waitForFinished(-1) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
                m_problem = QStringLiteral("corvane-pool import-official failed on %1: %2")
                                .arg(text, QString::fromUtf8(tool.readAllStandardError()));
                m_pools.clear();
                return;
            }
            m_pools.push_back(pool);
        }
    }

    QTemporaryDir m_dir;
    std::vector<CurrentPool> m_pools;
    bool m_absent = false;
    QString m_problem;
};

} // namespace corvane::test
