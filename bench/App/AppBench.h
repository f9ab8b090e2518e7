#pragma once
// What the figures of the application's windows share.

#include <functional>
#include <memory>
#include <string>

#include "Vellumrix/Model/AppModel.h"

namespace vx::bench {

// The one offscreen application object, made on first use. It times the events the window
// thread handles.
void benchApplication();

// The model's services for a figure: memory settings, the panel, clipboard and PDF doubles, and the
// user's files read as the program reads them; the language model is the given one.
AppModel::Services benchServices(std::shared_ptr<Executor> executor,
                                 std::shared_ptr<AIProvider> ai = std::make_shared<FakeAIProvider>());

// Handles the window thread's events until `done` holds, ten minutes at most (then throws).
void pumpEventsUntil(const std::function<bool()>& done);

// The longest event the window thread handled since the last reset, paints excepted (also a
// paint inside another event): what the user feels as a frozen window.
double longestEventSeconds();
void resetLongestEvent();
// Its type and receiver, for the reader of a figure.
std::string longestEventWhat();
// The longest event since the same reset with its paints counted, and paints on their own: the
// longest the window thread was busy in one go.
double longestBusySeconds();

}  // namespace vx::bench
