#pragma once

#include <QStringList>
#include <QTextStream>

// Runs a zarvik-io command line (the program name first) and returns its exit status: 0 success,
// 1 a driver or card error, 2 a usage error.
int RunZarvikIo(const QStringList& arguments, QTextStream& out, QTextStream& err);
