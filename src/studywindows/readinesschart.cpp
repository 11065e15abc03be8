/*
 * Finds and loads the chart plugin at run time. It builds a list of candidate folders and tries
 * each in order with QPluginLoader. The first root object that casts to ReadinessChartFactory
 * makes the chart. Otherwise `why` gets the first failure met or, when no folder held the file,
 * the list of folders searched.
 */
#include "studywindows/readinesschart.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

namespace corvane {

namespace {

QStringList pluginFolders()
{
    // Folders from the environment come first, so they win over those beside the program.
    // removeDuplicates keeps the first occurrence of a folder.
    QStringList folders = qEnvironmentVariable("CORVANE_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const QString program = QCoreApplication::applicationDirPath();
    folders << program << QDir::cleanPath(program + QStringLiteral("/" CORVANE_PLUGIN_DIR_FROM_PROGRAM));
    folders.removeDuplicates();
    return folders;
}

} // namespace

ReadinessChart *LoadReadinessChart(QWidget *parent, QString *why)
{
    const QStringList folders = pluginFolders();
    QString failure;
    for (const QString &folder : folders) {
        // The loader adds the platform's prefix and suffix (libcorvane_chart.so).
        QPluginLoader loader(QDir(folder).filePath(QStringLiteral("corvane_chart")));
        // The loader leaves fileName() empty when no such library exists in this folder, so the
        // folder is skipped without recording a failure.
        if (loader.fileName().isEmpty())
            continue;
        QObject *root = loader.instance();
        auto *factory = qobject_cast<ReadinessChartFactory *>(root);
        if (factory)
            return factory->create(parent);
        // A copy of another build, for example: one elsewhere may still do.
        if (failure.isEmpty()) {
            // A root object that does not cast means the file loaded but implements another
            // interface id. A null root means loading itself failed, and the loader's message says
            // why.
            failure = root ? QStringLiteral("%1 is not the chart of this version of Corvane").arg(loader.fileName())
                           : loader.errorString();
        }
    }
    if (why) {
        *why = !failure.isEmpty() ? failure
                                  : QStringLiteral("its plugin (corvane_chart) is in none of %1")
                                        .arg(QDir::toNativeSeparators(folders.join(QStringLiteral(", "))));
    }
    return nullptr;
}

} // namespace corvane
