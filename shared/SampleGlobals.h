#pragma once

// What the windows share: the card table and selection, the system font, control replication and
// the engineering-unit texts.

#include "CardTable.h"
#include "CloneControl.h"
#include "EngineeringFormat.h"
#include "SystemFont.h"
