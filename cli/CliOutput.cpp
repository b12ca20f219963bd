/*
 * Writes each command's result or error to the caller's streams, as text or as one compact JSON
 * line, chosen by Json.
 */
#include "CliOutput.h"

#include "CliError.h"

#include <QFileDevice>
#include <QJsonDocument>

void TCliOutput::Report(const QString& text, const QJsonObject& json) {
    if (Json)
        out_ << QJsonDocument(json).toJson(QJsonDocument::Compact) << '\n';
    else
        out_ << text << '\n';
    out_.flush();
    // Flushing first makes a failed write show in the stream status. The device's own error text
    // is added only when it is a file device that records one.
    if (out_.status() != QTextStream::Ok) {
        const auto* file = qobject_cast<const QFileDevice*>(out_.device());
        const bool known = file && file->error() != QFileDevice::NoError;
        throw CardError(QStringLiteral("writing the output failed%1")
                            .arg(known ? QStringLiteral(": ") + file->errorString() : QString()));
    }
}

void TCliOutput::Error(const QString& message) {
    err_ << "zarvik-io: " << message << '\n';
    err_.flush();
    // In JSON mode the error is also written to the output stream as an object with an "error"
    // key, beside the text on the error stream.
    if (Json) {
        out_ << QJsonDocument(QJsonObject{{QStringLiteral("error"), message}})
                    .toJson(QJsonDocument::Compact)
             << '\n';
        out_.flush();
    }
}
