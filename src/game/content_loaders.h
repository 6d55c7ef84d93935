#pragma once
// Moved to records/content_loaders.h, below the game managers; this name still works.
#include "records/content_loaders.h"
