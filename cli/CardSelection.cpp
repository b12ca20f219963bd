/*
 * Sets the global CardNum from the --card text after LoadCards has filled Cards. A malformed
 * number is a UsageError; a card that is absent, did not answer or is unsupported is a CardError.
 */
#include "CardSelection.h"

#include "CardTable.h"
#include "CliError.h"
#include "UnitParsing.h"

#include <limits>

void SelectCard(const QString& cardOption) {
    // LoadCards runs in both cases, so Cards is current before any index is checked. A negative
    // result is read as no supported card.
    const int32_t firstSupported = LoadCards();
    if (cardOption.isEmpty()) {
        if (firstSupported < 0)
            throw CardError(QStringLiteral("no supported card among the %1 the driver reports "
                                           "(zarvik-io cards lists them)")
                                .arg(Cards.size()));
        CardNum = firstSupported;
        return;
    }
    // The bound of int32_t's maximum keeps the final cast to int32_t exact.
    const auto card = ParseUnsigned(cardOption, std::numeric_limits<int32_t>::max());
    if (!card)
        throw UsageError(QStringLiteral("--card %1: a card number such as 0").arg(cardOption));
    if (*card >= Cards.size())
        throw CardError(QStringLiteral("no card %1: the driver reports %2 card(s)")
                            .arg(*card)
                            .arg(Cards.size()));
    const TCardData& data = Cards[*card];
    // For a card that did not answer, Name holds the text given as the message.
    if (!data.Answered)
        throw CardError(QStringLiteral("card %1: %2").arg(*card).arg(data.Name));
    if (!data.Supported)
        throw CardError(QStringLiteral("card %1 is not one this program drives: %2")
                            .arg(*card)
                            .arg(CardItemText(*card)));
    CardNum = int32_t(*card);
}
