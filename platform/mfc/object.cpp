/*
 * Anchors the root class's virtual destructor in one source file.
 */
#include "platform/mfc/object.h"

CObject::~CObject() {}
