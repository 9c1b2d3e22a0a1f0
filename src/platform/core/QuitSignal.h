#pragma once
// SIGINT and SIGTERM as a request to quit: the frame loop finishes its frame, the engine closes (the
// save store among it) and the program exits 0. A second signal while that runs ends the process the
// default way, so that a hung shutdown can still be stopped.
namespace tether {

// Installs the handlers (idempotent). Main thread, before the loop starts.
void InstallQuitSignalHandlers();
// The signal that asked to quit, 0 for none yet.
int QuitSignalReceived();

}  // namespace tether
