#pragma once

// Chips live with the views, which sit below the controls and draw them in list rows too.
#include "ui/views/common/chip.h"
