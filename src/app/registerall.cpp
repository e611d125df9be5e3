#include "app/ui/shellwindows.h"

namespace tarvena {

// Generated at configure time: calls the registration function of every window library.
void RegisterWindowLibraries();

void RegisterAllWindows() {
  RegisterWindowLibraries();
}

} // namespace tarvena
