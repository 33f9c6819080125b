#pragma once

namespace pelorin {

// Makes SIGINT and SIGTERM remove every temporary file in progress (each
// OutputFile registers its own, see core/TemporaryFiles) before the command
// ends by the signal as it would have without the handler. The handler only
// unlinks (an async-signal-safe call) and raises the signal again. Called
// once, by the command's main.
void InstallInterruptCleanup();

}  // namespace pelorin
