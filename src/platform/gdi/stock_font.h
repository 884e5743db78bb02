// The system font a new device context starts with: made where fonts are made, selected where objects are.
#pragma once

#include "platform/gdi/gdi.h"

// A stock object: never counted, never deleted.
CFont& StockSystemFont();
