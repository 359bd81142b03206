#pragma once
// Moved to format/block_format.h; kept until every include is switched over.
#include "format/block_format.h"
