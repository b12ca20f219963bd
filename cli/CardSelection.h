#pragma once

#include <QString>

// Lists the cards and selects one (CardNum): the given card number, or with an empty text the
// first supported card, as the application selects it. Throws TCliError when that card cannot be
// driven.
void SelectCard(const QString& cardOption);
