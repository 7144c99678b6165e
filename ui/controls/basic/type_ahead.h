#pragma once

// The type-ahead search lives with the views, which sit below the controls and use it too.
#include "ui/views/common/type_ahead.h"
