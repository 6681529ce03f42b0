#include "gui/GuiScale.h"

double guiScale = 1.0;
