// The label editor program.

#include "labelsmith/ui/labelsmithapp.h"

wxIMPLEMENT_APP(CLabelsmithApp);
