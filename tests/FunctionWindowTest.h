#pragma once

// A function window on the simulated card, created as the main window creates it, with the
// card's trace kept from the moment of its creation.

#include "Forms.h"
#include "SampleGlobals.h"
#include "SimCard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using Trace = std::vector<std::string>;

// `Reference` is the window's global: a pointer, or an atomic one.
template <class Form, class Reference = Form*> class FunctionWindowTest : public ::testing::Test {
protected:
    explicit FunctionWindowTest(Reference& reference)
        : reference_(reference) {}
    void SetUp() override {
        CardNum = 0;
        application.emplace();
        application->CreateForm(mainWindow);
    }
    void TearDown() override {
        application.reset();
        reference_ = nullptr;
    }
    // Opens the window on a card whose PortConfig reads `config`, after the set-up's own calls.
    Form& Open(uint8_t config = 0x9B) {
        sim.portConfig(config);
        sim.trace();
        application->CreateForm(reference_);
        Form* window = reference_;
        window->show();
        return *window;
    }

    SimCard sim;
    std::optional<TApplication> application;
    TForm* mainWindow = nullptr;

private:
    Reference& reference_;
};
