#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

// One card as the driver library reported it at start-up.
struct TCardData {
    QString Name;
    uint32_t DeviceID = 0;
    bool Supported = false;
};

// Every card the driver library reports, indexed by card number; built once at start-up.
extern std::vector<TCardData> Cards;
// The selected card, -1 for none. The interrupt wait thread reads it too.
extern std::atomic<int32_t> CardNum;

// Asks the driver library for one card's identifier and name. On failure the name is the error text
// "<Error CODE Querying>" and false is returned.
bool QueryCardData(int32_t card, TCardData& data);
// The device identifiers this application drives.
bool IsSupportedDevice(uint32_t deviceId);
// Upper-case hexadecimal, at least four digits: 0E57, 00FF, 12345.
QString DeviceIdText(uint32_t deviceId);
