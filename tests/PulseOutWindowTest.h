#pragma once

// The pulse output window on the simulated card, with its go buttons found by the bit they send on.

#include "FunctionWindowTest.h"
#include "PulseOutUnit.h"
#include "StdCtrls.h"

class PulseOutWindowTest : public FunctionWindowTest<TPulseOutForm> {
protected:
    PulseOutWindowTest()
        : FunctionWindowTest(PulseOutForm) {}
    // The go button of DIO bit `bit` (8..15), or null.
    TButton* GoButtonOfBit(int bit) const {
        for (TButton* button : PulseOutForm->GoGroup->findChildren<TButton*>())
            if (button->Tag() == bit)
                return button;
        return nullptr;
    }
};
