#include "IRQThread.h"

#include "EventUnit.h"

namespace {

void Report(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    PostMessage(EventForm, msg, wParam, lParam);
}

// Room for a report and for the end status that must still follow it, so that every interrupt
// taken is reported and the end status always finds its place.
constexpr uint32_t RoomForReport = 2;

} // namespace

TIRQThread::~TIRQThread() {
    StopAndWait();
}

bool TIRQThread::WaitForRoom(const std::stop_token& stop) {
    return WaitForMessageRoom(EventForm, RoomForReport, stop);
}

void TIRQThread::ReportStart() {
    Report(WM_IRQTHREADSTATUS, 1, 0);
}

void TIRQThread::ReportInterrupt() {
    Report(WM_IRQOCCURRED, 0, 0);
}

void TIRQThread::ReportEnd(uint32_t code) {
    Report(WM_IRQTHREADSTATUS, 0, intptr_t(code));
}
