#include "data/UnifiedDataManager.h"
#include "platform/Platform.h"
#include "platform/TerminationSignals.h"

#include <QCoreApplication>

using namespace kelpling;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelpling"));
    QCoreApplication::setApplicationName(QStringLiteral("Kelpling"));

    UnifiedDataManager& store = UnifiedDataManager::shared();

    TerminationSignals signals;
    QObject::connect(&signals, &TerminationSignals::terminationRequested, &app,
                     [] { QCoreApplication::quit(); });
    // Whatever ends the event loop, the counts since the last save tick reach the disk.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&store] { store.flush(); });
    return app.exec();
}
