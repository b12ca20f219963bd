/*
 * Runs RunZarvikIo on the Qt argument list with stdout and stderr streams, returning its status.
 */
#include "ZarvikIo.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return RunZarvikIo(QCoreApplication::arguments(), out, err);
}
