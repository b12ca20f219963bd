#include "CliOutput.h"

#include <QJsonDocument>

void TCliOutput::Report(const QString& text, const QJsonObject& json) {
    if (Json)
        out_ << QJsonDocument(json).toJson(QJsonDocument::Compact) << '\n';
    else
        out_ << text << '\n';
    out_.flush();
}

void TCliOutput::Error(const QString& message) {
    err_ << "zarvik-io: " << message << '\n';
    err_.flush();
    if (Json) {
        out_ << QJsonDocument(QJsonObject{{QStringLiteral("error"), message}})
                    .toJson(QJsonDocument::Compact)
             << '\n';
        out_.flush();
    }
}
