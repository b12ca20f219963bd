/*
 * Builds the global Cards table from the driver library and formats its entries for the card list.
 * LoadCards sizes the table from GetNumCards, queries each card with QueryCardData and remembers
 * the first supported one. CardItemText reads a filled entry, so it needs LoadCards first and an
 * index below Cards.size().
 */
#include "CardTable.h"

#include "LastError.h"
#include "Zarvik.h"

#include <QByteArray>

#include <algorithm>

std::vector<TCardData> Cards;

bool IsSupportedDevice(uint32_t deviceId) {
    return deviceId == 0x0E57 || deviceId == 0x2E50;
}

QString DeviceIdText(uint32_t deviceId) {
    return QStringLiteral("%1").arg(deviceId, 4, 16, QLatin1Char('0')).toUpper();
}

bool QueryCardData(int32_t card, TCardData& data) {
    constexpr uint32_t BufferSize = 256;
    QByteArray name(BufferSize, '\0');
    uint32_t nameSize = BufferSize;
    // Both flags are cleared first, so a failed query leaves the entry unanswered and unsupported.
    data.Supported = false;
    data.Answered = false;
    if (!QueryCardInfo(card, &data.DeviceID, nullptr, &nameSize, name.data())) {
        const uint32_t code = GetLastError();
        data.Name = QStringLiteral("<Error %1 Querying>").arg(code);
        return false;
    }
    // The size counts the terminating zero; one outside the buffer is limited to it.
    const uint32_t length = std::clamp<uint32_t>(nameSize, 1, BufferSize) - 1;
    data.Name = QString::fromLocal8Bit(name.constData(), qsizetype(length));
    data.Supported = IsSupportedDevice(data.DeviceID);
    data.Answered = true;
    return true;
}

int32_t LoadCards() {
    // A negative count from the driver means no cards.
    Cards.assign(size_t(std::max(GetNumCards(), 0)), TCardData());
    int32_t firstSupported = -1;
    for (size_t n = 0; n < Cards.size(); ++n)
        if (QueryCardData(int32_t(n), Cards[n]) && Cards[n].Supported && firstSupported < 0)
            firstSupported = int32_t(n);
    return firstSupported;
}

QString CardItemText(size_t card) {
    const TCardData& data = Cards[card];
    QString entry = data.Name;
    if (data.Answered)
        entry += QStringLiteral(" [") + DeviceIdText(data.DeviceID) + QLatin1Char(']');
    return QStringLiteral("[%1] %2").arg(card).arg(entry);
}
