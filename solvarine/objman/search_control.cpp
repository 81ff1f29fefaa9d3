/*
 * Forwards searches to the manager in g_pObjMan; while it is null, requests are dropped.
 */
#include "solvarine/objman/search_control.h"

#include "solvarine/objman/object_manager.h"

ObjectManager* g_pObjMan = nullptr;

void OmSelect(FindPack& pack) {
  if (g_pObjMan) g_pObjMan->Select(pack);
}

void OmFind(FindPack& pack) {
  if (g_pObjMan) g_pObjMan->Find(pack);
}
