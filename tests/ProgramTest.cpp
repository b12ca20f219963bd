// The program as a user starts it.

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// Starts the program offscreen with `arguments`; true when it is still running after a moment.
bool RunsForAMoment(const QString& program, const QStringList& arguments, QString* errors) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    // A build for another processor runs through its emulator (the cross test names it).
    QStringList command = environment.value("ZARVIK_EMULATOR").split(' ', Qt::SkipEmptyParts);
    command << program << arguments;
    process.start(command.takeFirst(), command);
    if (!process.waitForStarted(60000))
        return false;
    const bool ended = process.waitForFinished(1500);
    if (!ended) {
        process.kill();
        process.waitForFinished(5000);
    }
    *errors = QString::fromLocal8Bit(process.readAllStandardError());
    return !ended;
}

TEST(Program, ReadsNoCommandLine) {
    QString errors;
    EXPECT_TRUE(
        RunsForAMoment(ZARVIK_DIO_PATH, {"-platform", "no-such-platform", "-reverse"}, &errors))
        << errors.toStdString();
    EXPECT_FALSE(errors.contains("no-such-platform")) << errors.toStdString();
}

} // namespace
