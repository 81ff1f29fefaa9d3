#pragma once
// The main program's callback object: qem reaches the program through it. It holds the
// object-manager window while one exists.
#include "qem/frame/mv_application.h"

class ObjectManager;

class SolvarineQEMCallBack : public MvApplication {
 public:
  SolvarineQEMCallBack(TApplication* app, TDecoratedFrame* frame, MvRibbon* ribbon, HWND client = 0);
  ~SolvarineQEMCallBack() override;

  ObjectManager* GetObjectManager() const { return objectManager_; }
  // The window is not owned: it closes itself with the frame.
  void SetObjectManager(ObjectManager* manager) { objectManager_ = manager; }

 private:
  ObjectManager* objectManager_ = nullptr;
};
