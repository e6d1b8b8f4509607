// Starting the plugin built beside a bench program, for the programs that time whole calls.
#pragma once

namespace bench {

// Loads the plugin built beside this program and starts it through the host emulator. Returns
// false, after one message that starts with program's name, when it cannot be loaded or does not
// register both methods. The plugin stays loaded for the program's life.
bool StartBuiltPlugin(const char* program);

}  // namespace bench
