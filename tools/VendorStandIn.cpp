// A stand-in for the card maker's driver library: the ten operations, with its calling convention,
// and no cards. The vendor configuration is built against it (scripts/vendor-build-test.sh,
// scripts/cross-test-windows.sh); nothing else builds it.

#include "Zarvik.h"

int32_t ZARVIK_API GetNumCards(void) {
    return 0;
}
int32_t ZARVIK_API QueryCardInfo(int32_t, uint32_t*, void*, uint32_t*, char*) {
    return 0;
}
uint8_t ZARVIK_API RelInPortB(int32_t, uint32_t) {
    return 0;
}
int32_t ZARVIK_API RelOutPortB(int32_t, uint32_t, uint8_t) {
    return 0;
}
uint16_t ZARVIK_API RelInPort(int32_t, uint32_t) {
    return 0;
}
int32_t ZARVIK_API RelOutPort(int32_t, uint32_t, uint16_t) {
    return 0;
}
uint32_t ZARVIK_API RelInPortL(int32_t, uint32_t) {
    return 0;
}
int32_t ZARVIK_API RelOutPortL(int32_t, uint32_t, uint32_t) {
    return 0;
}
int32_t ZARVIK_API WaitForIRQ(int32_t) {
    return 0;
}
int32_t ZARVIK_API AbortRequest(int32_t) {
    return 0;
}
