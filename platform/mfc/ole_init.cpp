/*
 * Reduces CoInitialize's result to TRUE or FALSE; S_FALSE counts as success.
 */
#include "platform/mfc/ole_init.h"

#include "platform/com/com.h"

BOOL AfxOleInit() { return SUCCEEDED(CoInitialize(nullptr)) ? TRUE : FALSE; }
