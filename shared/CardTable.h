#pragma once

#include "CardNumber.h"

#include <QString>

#include <cstdint>
#include <vector>

// One card as the driver library reported it at start-up.
struct TCardData {
    QString Name;
    uint32_t DeviceID = 0;
    bool Supported = false;
    // False when the query failed: Name is then the error text.
    bool Answered = false;
};

// Every card the driver library reports, indexed by card number; built once at start-up.
extern std::vector<TCardData> Cards;

// Asks the driver library for one card's identifier and name. On failure the name is the error text
// "<Error CODE Querying>" and false is returned.
bool QueryCardData(int32_t card, TCardData& data);
// The device identifiers this application drives.
bool IsSupportedDevice(uint32_t deviceId);
// Fills Cards from the driver library and returns the first supported card, or -1 for none.
int32_t LoadCards();
// A card as the card list shows it: "[0] Name [0E57]", or "[2] <Error 2 Querying>".
QString CardItemText(size_t card);
// Upper-case hexadecimal, at least four digits: 0E57, 00FF, 12345.
QString DeviceIdText(uint32_t deviceId);
