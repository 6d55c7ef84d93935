#pragma once
// Moved to records/content_model.h, below the game managers; this name still works.
#include "records/content_model.h"
