#pragma once

// zarvik-io run in the test process, its output and exit status kept.

#include "ZarvikIo.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

struct CliRun {
    int status = -1;
    QString out;
    QString err;
};

inline CliRun RunCli(const QStringList& arguments) {
    CliRun run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    run.status = RunZarvikIo(QStringList{QStringLiteral("zarvik-io")} + arguments, out, err);
    out.flush();
    err.flush();
    return run;
}
