#include "casio/TCasioFP500DM.h"
