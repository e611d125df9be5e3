// Registration of the R-matrix windows with the window registry.
#include "rmatrix/ui/frmrmatdata.h"

namespace tarvena {

void registerRmatrixWindows() {
  WindowRegistry::registerWindow("frmRmatdata", [] { return new FrmRmatdata; });
}

} // namespace tarvena
