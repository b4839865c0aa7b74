// A virtual controller model driven directly: bytes in, answers out, simulated time stepped by hand. It
// starts as a typical desktop router; GRBL's own defaults are for the tests of its motion timing.
#pragma once

#include "virtual_grbl/controller.h"

#include <functional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override { grbl.takeOutput(); }  // the power-up greeting

    // Sends bytes and returns what the controller answered at once.
    std::string send(std::string_view bytes) {
        grbl.receive(bytes);
        return grbl.takeOutput();
    }
    std::string status() { return send("?"); }

    // Lets simulated time pass in small steps and returns what was said meanwhile.
    std::string run(double seconds) {
        for (double t = 0; t < seconds; t += kStep) grbl.advance(kStep);
        return grbl.takeOutput();
    }
    // Runs until `done` holds (true) or `limit` simulated seconds pass (false); output goes to `said`.
    bool runUntil(const std::function<bool()>& done, double limit = 120.0, std::string* said = nullptr) {
        for (double t = 0; t < limit; t += kStep) {
            if (done()) return true;
            grbl.advance(kStep);
            if (said != nullptr) *said += grbl.takeOutput();
        }
        return done();
    }
    bool runUntilIdle(double limit = 120.0, std::string* said = nullptr) {
        return runUntil([this] { return grbl.stateText() == "Idle" && !grbl.busy(); }, limit, said);
    }

    static int count(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
        return n;
    }

    static constexpr double kStep = 0.01;
    vgrbl::Controller grbl{vgrbl::Settings(vgrbl::Profile::Router)};
};
