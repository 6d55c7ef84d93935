#include "game_setup.h"
