#pragma once
// The GL entry points the platform offers (engine/platform/gl_api.h). Only files under render/gl
// include this.
#include "engine/platform/gl_api.h"
