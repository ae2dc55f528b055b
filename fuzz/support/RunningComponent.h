#pragma once
// The component running as the host runs it, for the targets that drive its main window: started once
// per run (Tessivar.ShowEx) on a small demo database in an SQLite file of the run's own, with the
// stand-in host on it.
#include "typelib/Tessivar.h"

class frmMainView;

namespace fuzz {

typelib::Tessivar& runningComponent();
frmMainView& mainWindow();

} // namespace fuzz
