/*
 * Starts a record with value 1, flag A raised and flags B and C lowered, so flag B can be raised
 * at once.
 */
#include "shared/view_flags_tr.h"

#include "shared/type_id_registry.h"

ViewFlagsTR::ViewFlagsTR() : m_uValue(1), m_bFlagA(1), m_bFlagB(0), m_bFlagC(0) { m_uType = kTypeViewFlagsTR; }
