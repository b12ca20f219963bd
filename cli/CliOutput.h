#pragma once

#include <QJsonObject>
#include <QString>
#include <QTextStream>

// Where a command writes: text for people, or one JSON object per line with --json.
class TCliOutput {
public:
    TCliOutput(QTextStream& out, QTextStream& err)
        : out_(out)
        , err_(err) {}

    bool Json = false;

    // Writes the text in text mode, the object in JSON mode; each ends a line and is flushed, so
    // that a script reading a pipe sees it at once. Throws TCliError when the output cannot be
    // written.
    void Report(const QString& text, const QJsonObject& json);
    void Error(const QString& message);

private:
    QTextStream& out_;
    QTextStream& err_;
};
