/*
 * Lists every card the driver reports as one text line and one JSON object each, marking
 * unsupported cards and the one SelectCard picks without --card.
 */
#include "CardTable.h"
#include "Commands.h"

#include <QJsonArray>

namespace {

void RunCards(const QCommandLineParser& parser, TCliOutput& output) {
    Positionals(parser, 0);
    // The result is compared with each index to mark "(default)" and is reported as it stands
    // under "default".
    const int32_t firstSupported = LoadCards();
    QStringList lines;
    QJsonArray cards;
    for (size_t n = 0; n < Cards.size(); ++n) {
        const TCardData& card = Cards[n];
        QString line = CardItemText(n);
        QJsonObject json{{QStringLiteral("card"), qint64(n)}};
        // Only an answered card gets a name, device id and supported flag; for any other card,
        // Name is given as its error.
        if (card.Answered) {
            json[QStringLiteral("name")] = card.Name;
            json[QStringLiteral("deviceId")] = DeviceIdText(card.DeviceID);
            json[QStringLiteral("supported")] = card.Supported;
            if (!card.Supported)
                line += QStringLiteral("  (not supported)");
        } else {
            json[QStringLiteral("error")] = card.Name;
        }
        if (int32_t(n) == firstSupported)
            line += QStringLiteral("  (default)");
        lines << line;
        cards.append(json);
    }
    // With no cards the text says so, while the JSON holds an empty array.
    if (Cards.empty())
        lines << QStringLiteral("no cards");
    output.Report(lines.join(QLatin1Char('\n')),
                  {{QStringLiteral("cards"), cards}, {QStringLiteral("default"), firstSupported}});
}

} // namespace

TCommand CardsCommand() {
    return {"cards", "", "List the cards as \"Card Selection\" shows them", false, RunCards};
}
