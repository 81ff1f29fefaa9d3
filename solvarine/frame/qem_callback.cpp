#include "solvarine/frame/qem_callback.h"

SolvarineQEMCallBack::SolvarineQEMCallBack(TApplication* app, TDecoratedFrame* frame, MvRibbon* ribbon, HWND client)
    : MvApplication(app, frame, ribbon, client) {}

SolvarineQEMCallBack::~SolvarineQEMCallBack() = default;
