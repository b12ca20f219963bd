/*
 * Provides Sleep and the decimal symbol. DecimalSymbol returns "." while any TDecimalPointScope
 * lives (a shared counter). Before a QCoreApplication exists it reads the locale directly; after
 * that it returns a lazily built cache, which an event filter on the application refreshes on
 * locale changes.
 */
#include "WinApi.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>

#include <atomic>
#include <chrono>
#include <thread>

void Sleep(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace {

std::atomic<int> decimalPointScopes{0};

QString ReadDecimalSymbol() {
    const QString symbol = QLocale().decimalPoint();
    return symbol.isEmpty() ? QStringLiteral(".") : symbol;
}

// Keeps the symbol and reads it again on the application's locale-change event.
class DecimalSymbolCache : public QObject {
public:
    DecimalSymbolCache()
        : symbol_(ReadDecimalSymbol()) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            // The filter object is moved to the application's thread because it is installed on
            // the application object and must receive that object's events there.
            moveToThread(app->thread());
            app->installEventFilter(this);
        }
    }
    QString Symbol() const { return symbol_; }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::LocaleChange)
            symbol_ = ReadDecimalSymbol();
        // Returning false lets the event go on to the application.
        return false;
    }

private:
    QString symbol_;
};

} // namespace

QString DecimalSymbol() {
    if (decimalPointScopes > 0)
        return QStringLiteral(".");
    if (!QCoreApplication::instance())
        return ReadDecimalSymbol();
    static DecimalSymbolCache cache;
    return cache.Symbol();
}

TDecimalPointScope::TDecimalPointScope() {
    ++decimalPointScopes;
}

TDecimalPointScope::~TDecimalPointScope() {
    --decimalPointScopes;
}
